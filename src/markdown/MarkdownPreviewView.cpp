#include "markdown/MarkdownPreviewView.h"

#include "images/MarkdownImageLoader.h"
#include "markdown/MarkdownImageHandler.h"
#include "markdown/MarkdownPreviewImageProvider.h"
#include "markdown/MarkdownRenderer.h"
#include "platform/DesktopRoute.h"
#include "platform/Dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QEvent>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QScrollBar>
#include <QTextBlock>

namespace ruvo {

namespace {

// The inset around the rendered text, in pixels.
constexpr int kInset = 16;
// Images arriving together cause one layout.
constexpr int kRelayoutDelayMs = 50;
constexpr int kEmphasisDelayMs = 100;
// Breaks before wide inline pictures are placed again once resizing pauses.
constexpr int kImageBreaksResizeDelayMs = 100;

// A text up to this long is built on the spot, within a few milliseconds;
// a longer one is built off the UI thread while the last one stays shown.
constexpr qsizetype kBuildOnTheSpotLength = 32 * 1024;

// Building is CPU work of its own; a pool of its own keeps it from
// queueing behind image reads.
QThreadPool &buildPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

bool isTextFile(const QFileInfo &info)
{
    return info.isFile() && QMimeDatabase().mimeTypeForFile(info).inherits(QStringLiteral("text/plain"));
}

} // namespace

MarkdownPreviewView::MarkdownPreviewView(OpenTextFile openTextFile, QWidget *parent)
    : MarkdownPreviewView(std::move(openTextFile), MarkdownImageLoader::shared(), parent)
{
}

MarkdownPreviewView::MarkdownPreviewView(OpenTextFile openTextFile, MarkdownImageLoader &loader, QWidget *parent)
    : QTextBrowser(parent)
    , m_openTextFile(std::move(openTextFile))
    , m_loader(loader)
{
    setObjectName(QStringLiteral("markdownPreview"));
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    // A new preview tries the images that failed before once more.
    m_loader.forgetFailures();
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownPreviewView::openLink);
    m_relayoutTimer.setSingleShot(true);
    m_relayoutTimer.setInterval(kRelayoutDelayMs);
    connect(&m_relayoutTimer, &QTimer::timeout, this, [this] {
        if (QTextDocument *doc = document())
            doc->markContentsDirty(0, doc->characterCount());
        m_imageBreaksTimer.start(0);
    });
    m_imageBreaksTimer.setSingleShot(true);
    connect(&m_imageBreaksTimer, &QTimer::timeout, this, [this] {
        if (m_document)
            m_imageBreaks.update(*m_document);
    });
    connect(&m_loader, &MarkdownImageLoader::imageArrived, this, &MarkdownPreviewView::scheduleRelayout);
    m_emphasisTimer.setSingleShot(true);
    m_emphasisTimer.setInterval(kEmphasisDelayMs);
    connect(&m_emphasisTimer, &QTimer::timeout, this,
            [this] { m_emphasis.emphasizeFrom(cursorForPosition(QPoint(0, 0)).position()); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_emphasis.matches().size() > MatchEmphasis::kWindow)
            m_emphasisTimer.start();
    });
}

MarkdownPreviewView::~MarkdownPreviewView()
{
    // The browser must not keep pointing at the document we delete.
    setDocument(nullptr);
}

void MarkdownPreviewView::updateView(const Inputs &inputs)
{
    if (m_hasRendered && inputs == m_inputs)
        return;
    m_inputs = inputs;
    render();
}

void MarkdownPreviewView::render()
{
    m_hasRendered = true;
    MarkdownRenderOptions options;
    options.baseURL = m_inputs.baseURL;
    options.palette = palette();
    options.font = font();
    auto provider = std::make_shared<MarkdownPreviewImageProvider>(m_loader);
    options.blockImageProvider = provider;
    options.inlineImageProvider = provider;

    if (m_inputs.markdown.size() <= kBuildOnTheSpotLength) {
        ++m_generation; // a longer text's build still under way is of no use now
        m_buildPending = false;
        showDocument(buildMarkdownDocument(m_inputs.markdown, options), options);
        return;
    }
    // One build at a time; the inputs of the last change wait for it.
    if (m_building) {
        m_buildPending = true;
        return;
    }
    m_building = true;
    const int generation = ++m_generation;
    MarkdownImageHandler::formatDpi(); // read here, for the build to use
    buildPool().start([view = QPointer<MarkdownPreviewView>(this), generation, markdown = m_inputs.markdown, options] {
        std::unique_ptr<QTextDocument> document = buildMarkdownDocument(markdown, options);
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        document->moveToThread(application->thread());
        QMetaObject::invokeMethod(application, [view, generation, built = document.release(), options] {
            std::unique_ptr<QTextDocument> document(built);
            if (view)
                view->buildFinished(generation, std::move(document), options);
        }, Qt::QueuedConnection);
    });
}

void MarkdownPreviewView::buildFinished(int generation, std::unique_ptr<QTextDocument> document,
                                        const MarkdownRenderOptions &options)
{
    m_building = false;
    if (generation == m_generation)
        showDocument(std::move(document), options);
    if (std::exchange(m_buildPending, false))
        render();
}

void MarkdownPreviewView::showDocument(std::unique_ptr<QTextDocument> document, const MarkdownRenderOptions &options)
{
    // Laid out once, by the view at its width: a page size of nothing keeps
    // the layout from running as the image handlers install it.
    document->setDocumentMargin(kInset);
    document->setPageSize(QSizeF(0, 0));
    prepareMarkdownLayout(*document, options);
    // Edits while the preview is shown keep the reader's place.
    const int scroll = verticalScrollBar()->value();
    setDocument(document.get());
    m_document = std::move(document);
    verticalScrollBar()->setValue(scroll);
    m_imageBreaks = {};
    m_imageBreaksTimer.start(0);
    m_emphasis.reset(m_document.get());
    emit rendered();
}

void MarkdownPreviewView::setSearch(const PreviewSearch &search)
{
    if (search == m_search)
        return;
    const bool reveal = search.text != m_search.text || search.current != m_search.current;
    m_search = search;
    m_emphasis.setSearch(search);
    if (reveal)
        revealCurrentMatch();
}

void MarkdownPreviewView::revealCurrentMatch()
{
    const std::optional<qsizetype> current = m_emphasis.current();
    if (!current || !document())
        return;
    const MatchRange &match = m_emphasis.matches()[*current];
    QTextCursor cursor(document());
    cursor.setPosition(int(match.start));
    // Laid out as far as the match, so its place is known.
    document()->documentLayout()->blockBoundingRect(cursor.block());
    const QRect rect = cursorRect(cursor);
    if (rect.top() >= 0 && rect.bottom() < viewport()->height())
        return;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + rect.center().y() - viewport()->height() / 2);
}

bool MarkdownPreviewView::scrollToHeading(const QString &name)
{
    if (!document())
        return false;
    const QTextBlock block = namedBlock(*document(), name);
    if (!block.isValid())
        return false;
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    verticalScrollBar()->setValue(int(rect.top()));
    return true;
}

void MarkdownPreviewView::scheduleRelayout()
{
    if (!m_relayoutTimer.isActive())
        m_relayoutTimer.start();
}

void MarkdownPreviewView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    // Colours are chosen for light or dark when rendering, sizes from the font.
    if (m_hasRendered && (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange))
        render();
}

void MarkdownPreviewView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    m_imageBreaksTimer.start(kImageBreaksResizeDelayMs);
}

std::optional<QUrl> MarkdownPreviewView::linkTarget(const QUrl &href, const std::optional<QUrl> &baseURL)
{
    if (!href.isValid() || href.isEmpty())
        return std::nullopt;
    if (!href.isRelative())
        return href;
    if (!baseURL)
        return std::nullopt;
    QUrl folder = *baseURL;
    if (!folder.path().endsWith(u'/'))
        folder.setPath(folder.path() + u'/');
    return folder.resolved(href);
}

void MarkdownPreviewView::openLink(const QUrl &href)
{
    // A link within the document scrolls to its heading.
    if (href.isRelative() && href.path().isEmpty() && href.hasFragment()) {
        scrollToHeading(href.fragment(QUrl::FullyDecoded));
        return;
    }
    const auto target = linkTarget(href, m_inputs.baseURL);
    if (!target)
        return;
    if (target->isLocalFile() && isTextFile(QFileInfo(target->toLocalFile())) && m_openTextFile) {
        // Once the click is over, so the window it opens stays in front.
        QTimer::singleShot(0, this, [this, url = *target] { m_openTextFile(url); });
        return;
    }
    switch (desktopRoute(*target)) {
    case DesktopRoute::Open:
        Dialogs::current().openExternally(*target);
        break;
    case DesktopRoute::RevealFolder:
        Dialogs::current().openExternally(QUrl::fromLocalFile(QFileInfo(target->toLocalFile()).absolutePath()));
        break;
    case DesktopRoute::Nothing:
        break;
    }
}

} // namespace ruvo
