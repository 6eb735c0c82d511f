#include "markdown/MarkdownImageHandler.h"

#include "markdown/MissingImagePlaceholder.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintDevice>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThread>

#include <atomic>

namespace ruvo {

namespace {

// Where the document's width is not known yet, a placeholder takes this much.
constexpr qreal kUnknownWidthPoints = 468;

std::optional<QUrl> sourceOf(const QTextFormat &format)
{
    // A property that was never set reads as an empty string, so a missing source and an
    // unresolved one both give nothing.
    const QString source = format.stringProperty(MarkdownImageHandler::SourceURL);
    if (source.isEmpty())
        return std::nullopt;
    return QUrl(source);
}

// The font an inline object's text would be set in, for the device the
// document is laid out for.
QFont inlineFont(const QTextDocument *doc, const QTextFormat &format)
{
    const QFont font = format.toCharFormat().font().resolve(doc->defaultFont());
    QPaintDevice *device = doc->documentLayout()->paintDevice();
    return device ? QFont(font, device) : font;
}

} // namespace

MarkdownImageHandler::MarkdownImageHandler(std::shared_ptr<const MarkdownBlockImageProvider> blockProvider,
                                           std::shared_ptr<const MarkdownInlineImageProvider> inlineProvider,
                                           bool dark, QTextDocument *document)
    : QObject(document)
    , m_blockProvider(std::move(blockProvider))
    , m_inlineProvider(std::move(inlineProvider))
    , m_dark(dark)
{
}

void MarkdownImageHandler::install(QTextDocument *document,
                                   std::shared_ptr<const MarkdownBlockImageProvider> blockProvider,
                                   std::shared_ptr<const MarkdownInlineImageProvider> inlineProvider, bool dark)
{
    // The document is the handler's parent and deletes it. One handler serves both object types;
    // imageFor tells them apart by the format's object type.
    auto *handler = new MarkdownImageHandler(std::move(blockProvider), std::move(inlineProvider), dark, document);
    document->documentLayout()->registerHandler(BlockImage, handler);
    document->documentLayout()->registerHandler(InlineImage, handler);
}

qreal MarkdownImageHandler::formatDpi()
{
    // A long preview is built off the UI thread, where the screens (which
    // the UI thread adds and removes) are not to be asked: there the value
    // last read on the UI thread serves.
    static std::atomic<qreal> lastRead{96};
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        return lastRead.load();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        lastRead.store(qRound(screen->logicalDotsPerInchY()));
    return lastRead.load();
}

qreal MarkdownImageHandler::unitsPerPoint(const QTextDocument *doc)
{
    // On a 96 dpi device one point is 96 / 72 = 1.33 units. Without a paint device the screen's
    // resolution stands in.
    const QPaintDevice *device = doc->documentLayout()->paintDevice();
    return (device ? device->logicalDpiY() : formatDpi()) / 72.0;
}

qreal MarkdownImageHandler::unitsPerFormatPixel(const QTextDocument *doc)
{
    // With a 1200 dpi device and a 96 dpi screen, one format pixel is 12.5 units.
    const QPaintDevice *device = doc->documentLayout()->paintDevice();
    return device ? device->logicalDpiY() / formatDpi() : 1.0;
}

// The width of the column the object sits in: the page less the margins,
// paddings and borders of every frame around it and the block's own indent.
qreal MarkdownImageHandler::availableWidth(QTextDocument *doc, int posInDocument)
{
    // The text width is -1 until someone sets one, hence the fallback.
    const qreal pageWidth = doc->textWidth();
    if (pageWidth <= 0)
        return kUnknownWidthPoints * unitsPerPoint(doc);
    qreal inset = 0; // in format pixels
    const QTextBlock block = doc->findBlock(posInDocument);
    const QTextBlockFormat blockFormat = block.blockFormat();
    inset += blockFormat.leftMargin() + blockFormat.rightMargin() + qMax(0.0, blockFormat.textIndent());
    // A list item is indented by its list's format, which is used here in place of the block's own
    // indent.
    const int indent = block.textList() ? block.textList()->format().indent() : blockFormat.indent();
    inset += indent * doc->indentWidth();
    // Climbs from the innermost frame to the root, whose parent is null, so nested frames each
    // take their share.
    for (QTextFrame *frame = doc->frameAt(posInDocument); frame; frame = frame->parentFrame()) {
        const QTextFrameFormat format = frame->frameFormat();
        inset += format.leftMargin() + format.rightMargin() + 2 * (format.padding() + format.border());
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            const QTextTableCellFormat cell = table->cellAt(posInDocument).format().toTableCellFormat();
            const QTextTableFormat tableFormat = table->format();
            inset += 2 * tableFormat.cellSpacing() + cell.leftPadding() + cell.rightPadding() + cell.leftBorder()
                + cell.rightBorder();
        }
    }
    // The sum is converted once, at the end. The floor of 1 keeps the width positive when deep
    // nesting uses up the whole page.
    return qMax(1.0, pageWidth - inset * unitsPerFormatPixel(doc));
}

std::optional<MarkdownImage> MarkdownImageHandler::imageFor(const QTextFormat &format) const
{
    std::optional<MarkdownImage> image;
    if (format.objectType() == BlockImage) {
        // The block provider is asked even without a URL, while the inline one needs a URL to be
        // called at all.
        if (m_blockProvider)
            image = m_blockProvider->blockImage(sourceOf(format));
    } else if (m_inlineProvider) {
        if (const auto url = sourceOf(format))
            image = m_inlineProvider->inlineImage(*url, format.stringProperty(Label));
    }
    // An image without pixels or without a positive size counts as missing, which also lets
    // intrinsicSize divide by the point width.
    if (image && (image->image.isNull() || image->pointSize.isEmpty()))
        return std::nullopt;
    return image;
}

QSizeF MarkdownImageHandler::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    const qreal perPoint = unitsPerPoint(doc);
    const qreal available = availableWidth(doc, posInDocument);
    const auto image = imageFor(format);
    if (!image) {
        if (format.objectType() == BlockImage)
            return {available, MissingImagePlaceholder::kHeightPoints * perPoint};
        const QSizeF size = MissingImagePlaceholder::inlineSize(format.stringProperty(Label), inlineFont(doc, format),
                                                                doc->documentLayout()->paintDevice(), perPoint);
        return {qMin(size.width(), available), size.height()};
    }
    // At most as wide as the image (or the width a tag asked for), never
    // wider than the column, keeping the aspect ratio.
    qreal width = image->pointSize.width() * perPoint;
    if (format.hasProperty(MaxWidthPoints))
        width = qMin(width, format.doubleProperty(MaxWidthPoints) * perPoint);
    width = qMin(width, available);
    return {width, width * image->pointSize.height() / image->pointSize.width()};
}

void MarkdownImageHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                                      const QTextFormat &format)
{
    if (const auto image = imageFor(format)) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect, image->image);
        painter->restore();
    } else if (format.objectType() == BlockImage) {
        MissingImagePlaceholder::paint(*painter, rect, unitsPerPoint(doc), m_dark);
    } else {
        MissingImagePlaceholder::paintInline(*painter, rect, format.stringProperty(Label), inlineFont(doc, format),
                                             doc->documentLayout()->paintDevice(), unitsPerPoint(doc), m_dark);
    }
}

} // namespace ruvo
