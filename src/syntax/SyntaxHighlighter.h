#pragma once

#include "syntax/ScanCancellation.h"
#include "syntax/SyntaxLanguage.h"
#include "syntax/SyntaxToken.h"
#include "text/TextStorage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace ruvo {

// Colours one editor's text with the rules of one language. Scans run on
// the shared highlight queue over a snapshot of the text; the result is
// painted (display-only, by the editor's painter) only if no newer request
// was made and the text is still the one scanned. Main thread only. The
// highlighter never keeps its view alive.
class SyntaxHighlighter : public QObject {
    Q_OBJECT
public:
    // Replaces the view's colours in [from, to) with the tokens' colours (all
    // of them lie there) and keeps the others; textLength is the length of
    // the text they were found in. No tokens: no colours there.
    using TokenPainter =
        std::function<void(const QList<SyntaxToken> &tokens, qsizetype textLength, qsizetype from, qsizetype to)>;

    // Reads the text to scan: a shared value, so taking it copies nothing.
    using TextReader = std::function<TextStorage()>;

    // Reads the part of the text in view, [start, end).
    using VisibleRangeReader = std::function<std::pair<qsizetype, qsizetype>()>;

    // Nothing is read or painted once `textView` is gone.
    SyntaxHighlighter(QObject *textView, TextReader read, TokenPainter paint, QObject *parent = nullptr);
    ~SyntaxHighlighter() override;

    // A large text's scan colours the part in view first, then the whole.
    void setVisibleRangeReader(VisibleRangeReader read) { m_readVisible = std::move(read); }

    const std::shared_ptr<const SyntaxLanguage> &language() const { return m_language; }
    // Compared by identity: assigning the object already in use does nothing,
    // so the editor may assign it on every update; another object rescans now.
    void setLanguage(std::shared_ptr<const SyntaxLanguage> language);

    // Rescan after delaySeconds, replacing any request not yet started and
    // cancelling the scan already running.
    void scheduleHighlight(double delaySeconds);

    // Counts the scheduling requests; the newest one is the only one painted.
    qint64 generation() const { return m_generation; }

signals:
    void languageChanged();
    // A snapshot of the text went to the highlight queue.
    void scanStarted(qint64 generation);
    // Colours were painted (or removed, with no tokens) for this request.
    void tokensApplied(qint64 generation, int tokenCount);
    // The part of a large text in view got its colours, ahead of the whole scan.
    void firstScreenApplied(qint64 generation);

private:
    void startScan(qint64 generation);
    bool isCurrent(qint64 generation, const TextStorage &snapshot) const;
    void deliver(qint64 generation, const TextStorage &snapshot, const QList<SyntaxToken> &tokens);
    void applyTokens(const QList<SyntaxToken> &tokens, qsizetype length, qsizetype from, qsizetype to);

    QPointer<QObject> m_textView;
    TextReader m_read;
    TokenPainter m_paint;
    VisibleRangeReader m_readVisible;
    std::shared_ptr<const SyntaxLanguage> m_language;
    qint64 m_generation = 0;
    std::shared_ptr<ScanCancellation> m_running;
    QTimer m_pending; // the request not yet started; stopping it cancels it
    qint64 m_pendingGeneration = 0;
};

} // namespace ruvo
