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

namespace ruvo {

// Colours one editor's text with the rules of one language. Scans run on
// the shared highlight queue over a snapshot of the text; the result is
// painted (display-only, by the editor's painter) only if no newer request
// was made and the text is still the one scanned. Main thread only. The
// highlighter never keeps its view alive.
class SyntaxHighlighter : public QObject {
    Q_OBJECT
public:
    // Replaces every colour of the view with the tokens' colours; textLength
    // is the length of the text they were found in. No tokens: no colours.
    using TokenPainter = std::function<void(const QList<SyntaxToken> &tokens, qsizetype textLength)>;

    // Reads the text to scan: a shared value, so taking it copies nothing.
    using TextReader = std::function<TextStorage()>;

    // Nothing is read or painted once `textView` is gone.
    SyntaxHighlighter(QObject *textView, TextReader read, TokenPainter paint, QObject *parent = nullptr);
    ~SyntaxHighlighter() override;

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
    // The start of a large text got its colours, ahead of the whole scan.
    void firstScreenApplied(qint64 generation);

private:
    void startScan(qint64 generation);
    void deliver(qint64 generation, const TextStorage &snapshot, const QList<SyntaxToken> &tokens);
    void applyTokens(const QList<SyntaxToken> &tokens, qsizetype length);

    QPointer<QObject> m_textView;
    TextReader m_read;
    TokenPainter m_paint;
    std::shared_ptr<const SyntaxLanguage> m_language;
    qint64 m_generation = 0;
    std::shared_ptr<ScanCancellation> m_running;
    QTimer m_pending; // the request not yet started; stopping it cancels it
    qint64 m_pendingGeneration = 0;
    bool m_firstScreenFirst = false; // the pending scan colours the text's start first
};

} // namespace ruvo
