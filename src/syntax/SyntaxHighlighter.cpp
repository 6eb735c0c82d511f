#include "syntax/SyntaxHighlighter.h"

#include "syntax/HighlightQueue.h"
#include "syntax/SyntaxTokenizer.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cmath>

namespace ruvo {

namespace {

// A large text is first scanned this far, to the end of a line, so that the
// first screen has its colours long before the whole text is scanned.
constexpr qsizetype kFirstScreenUnits = 32 * 1024;

qsizetype firstScreenEnd(const TextStorage &text)
{
    if (text.size() <= 2 * kFirstScreenUnits)
        return 0;
    return std::min(text.lineEnd(text.lineAt(kFirstScreenUnits)), 2 * kFirstScreenUnits);
}

} // namespace

SyntaxHighlighter::SyntaxHighlighter(QObject *textView, TextReader read, TokenPainter paint, QObject *parent)
    : QObject(parent), m_textView(textView), m_read(std::move(read)), m_paint(std::move(paint))
{
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] { startScan(m_pendingGeneration); });
    // The queue is waited for when the process ends; a scan must not delay that.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_pending.stop();
            if (m_running)
                m_running->cancel();
        });
    }
}

SyntaxHighlighter::~SyntaxHighlighter()
{
    // Not needed for correctness (the result finds no highlighter), but it
    // frees the shared queue for other windows, and for quitting, at once.
    if (m_running)
        m_running->cancel();
}

void SyntaxHighlighter::setLanguage(std::shared_ptr<const SyntaxLanguage> language)
{
    if (language == m_language)
        return;
    m_language = std::move(language);
    emit languageChanged();
    scheduleHighlight(0);
}

void SyntaxHighlighter::scheduleHighlight(double delaySeconds)
{
    m_pending.stop();
    if (m_running)
        m_running->cancel();
    m_pendingGeneration = ++m_generation;
    // Not while typing: the colours already shown move with the edits.
    m_firstScreenFirst = delaySeconds <= 0;
    m_pending.start(std::max(0, int(std::lround(delaySeconds * 1000))));
}

void SyntaxHighlighter::startScan(qint64 generation)
{
    if (!m_textView)
        return;
    // The length is known without flattening the text: a large document that
    // will not be highlighted costs no string.
    const TextStorage text = m_read();
    const qsizetype length = text.size();
    if (!m_language || length <= 0 || length > kMaxHighlightLength) {
        applyTokens({}, length);
        emit tokensApplied(generation, 0);
        return;
    }

    const TextStorage snapshot = text;
    auto cancellation = std::make_shared<ScanCancellation>();
    m_running = cancellation;
    QThreadPool *queue = highlightQueue();
    // The job owns its copies: the snapshot stays valid for ICU whatever the
    // view does meanwhile, and the language stays alive if the store reloads.
    const qsizetype firstScreen = m_firstScreenFirst ? firstScreenEnd(snapshot) : 0;
    queue->start([queue, language = m_language, snapshot, cancellation, self = QPointer<SyntaxHighlighter>(this),
                  generation, firstScreen] {
        if (firstScreen > 0) {
            QList<SyntaxToken> first = tokenize(snapshot.mid(0, firstScreen), *language, *cancellation);
            if (cancellation->isCancelled())
                return;
            QMetaObject::invokeMethod(
                queue,
                [self, generation, snapshot, first = std::move(first)] {
                    if (self && generation == self->m_generation && self->m_read && self->m_read() == snapshot) {
                        self->applyTokens(first, snapshot.size());
                        emit self->firstScreenApplied(generation);
                    }
                },
                Qt::QueuedConnection);
        }
        const QString whole = snapshot.toString();
        QList<SyntaxToken> tokens = tokenizeInPieces(whole, *language, *cancellation, scanPiecesFor(whole.size()));
        if (cancellation->isCancelled())
            return; // superseded: the delivery would drop it anyway
        // The queue object lives on the main thread, so this runs there.
        QMetaObject::invokeMethod(
            queue,
            [self, generation, snapshot, tokens = std::move(tokens)] {
                if (self)
                    self->deliver(generation, snapshot, tokens);
            },
            Qt::QueuedConnection);
    });
    emit scanStarted(generation);
}

void SyntaxHighlighter::deliver(qint64 generation, const TextStorage &snapshot,
                                const QList<SyntaxToken> &tokens)
{
    if (generation != m_generation || !m_textView || !(m_read() == snapshot))
        return;
    applyTokens(tokens, snapshot.size());
    emit tokensApplied(generation, int(tokens.size()));
}

void SyntaxHighlighter::applyTokens(const QList<SyntaxToken> &tokens, qsizetype length)
{
    if (m_textView && m_paint)
        m_paint(tokens, length);
}

} // namespace ruvo
