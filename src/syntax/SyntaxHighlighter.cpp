#include "syntax/SyntaxHighlighter.h"

#include "syntax/HighlightQueue.h"
#include "syntax/SyntaxTokenizer.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ruvo {

namespace {

// A text longer than this has the part in view coloured first.
constexpr qsizetype kVisibleFirstUnits = 64 * 1024;
// The part in view is scanned from about this far above it, so that a
// comment opened a little higher up is seen as one.
constexpr qsizetype kLeadInUnits = 8 * 1024;
// A screen of long lines is scanned this far ahead on its own, no further.
constexpr qsizetype kMostVisibleUnits = 64 * 1024;

// The piece scanned ahead of the rest, [from, to), whose colours are painted
// from `top` on: the lines in view and the lead-in above them.
struct VisiblePiece {
    qsizetype from;
    qsizetype top;
    qsizetype to;
};

std::optional<VisiblePiece> visiblePiece(const TextStorage &text, std::pair<qsizetype, qsizetype> visible)
{
    const qsizetype length = text.size();
    if (length <= kVisibleFirstUnits)
        return std::nullopt;
    const qsizetype first = std::clamp<qsizetype>(visible.first, 0, length);
    const qsizetype last = std::clamp<qsizetype>(visible.second, first, std::min(length, first + kMostVisibleUnits));
    const auto lineStartNear = [&](qsizetype position, qsizetype lowest) {
        return std::max({text.lineStart(text.lineAt(position)), lowest, qsizetype(0)});
    };
    const qsizetype top = lineStartNear(first, first - kLeadInUnits);
    const qsizetype from = lineStartNear(std::max<qsizetype>(0, top - kLeadInUnits), top - 2 * kLeadInUnits);
    const qsizetype lastLine = text.lineAt(last);
    const qsizetype to = std::min(lastLine + 1 < text.lineCount() ? text.lineStart(lastLine + 1) : length,
                                  last + kLeadInUnits);
    if (from == 0 && to >= length)
        return std::nullopt;
    return VisiblePiece{from, top, to};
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
        applyTokens({}, length, 0, length);
        emit tokensApplied(generation, 0);
        return;
    }

    const TextStorage snapshot = text;
    auto cancellation = std::make_shared<ScanCancellation>();
    m_running = cancellation;
    QThreadPool *queue = highlightQueue();
    // Wherever the view is scrolled to now: an edit far down, a jump to the end.
    const std::optional<VisiblePiece> visible =
        m_readVisible ? visiblePiece(snapshot, m_readVisible()) : std::nullopt;
    // The job owns its copies: the snapshot stays valid for ICU whatever the
    // view does meanwhile, and the language stays alive if the store reloads.
    queue->start([queue, language = m_language, snapshot, cancellation, self = QPointer<SyntaxHighlighter>(this),
                  generation, visible] {
        EarlyPiece early;
        if (visible) {
            early.from = visible->from;
            early.to = visible->to;
            early.scanned = [queue, self, generation, snapshot, top = visible->top](const QList<SyntaxToken> &tokens,
                                                                                    qsizetype exit) {
                QList<SyntaxToken> shown;
                for (const SyntaxToken &token : tokens) {
                    if (token.end() > top)
                        shown.append(token);
                }
                const qsizetype from = shown.isEmpty() ? top : std::min(top, shown.first().start);
                QMetaObject::invokeMethod(
                    queue,
                    [self, generation, snapshot, shown = std::move(shown), from, exit] {
                        if (self && self->isCurrent(generation, snapshot)) {
                            self->applyTokens(shown, snapshot.size(), from, exit);
                            emit self->firstScreenApplied(generation);
                        }
                    },
                    Qt::QueuedConnection);
            };
        }
        const QString whole = snapshot.toString();
        QList<SyntaxToken> tokens = tokenizeInPieces(whole, *language, *cancellation, scanPiecesFor(whole.size()),
                                                     visible ? &early : nullptr);
        if (cancellation->isCancelled())
            return; // superseded: the delivery would drop it anyway
        // The queue object lives on the main thread, so this runs there, after
        // the part in view.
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

bool SyntaxHighlighter::isCurrent(qint64 generation, const TextStorage &snapshot) const
{
    return generation == m_generation && m_textView && m_read && m_read() == snapshot;
}

void SyntaxHighlighter::deliver(qint64 generation, const TextStorage &snapshot,
                                const QList<SyntaxToken> &tokens)
{
    if (!isCurrent(generation, snapshot))
        return;
    applyTokens(tokens, snapshot.size(), 0, snapshot.size());
    emit tokensApplied(generation, int(tokens.size()));
}

void SyntaxHighlighter::applyTokens(const QList<SyntaxToken> &tokens, qsizetype length, qsizetype from, qsizetype to)
{
    if (m_textView && m_paint)
        m_paint(tokens, length, from, to);
}

} // namespace ruvo
