#pragma once

#include "syntax/SyntaxColor.h"
#include "syntax/SyntaxHighlighter.h"
#include "syntax/SyntaxToken.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>

#include <vector>

class QTextBlock;

namespace ruvo {

// One search match to paint behind the text, in UTF-16 units.
struct MatchHighlight {
    qsizetype start = 0;
    qsizetype length = 0;
    QColor color;
    // The text drawn on the match, over its syntax colour; invalid keeps that.
    QColor textColor;

    friend bool operator==(const MatchHighlight &, const MatchHighlight &) = default;
};

// The display-only colours of one text view: syntax foregrounds (light/dark
// pairs) and search-match backgrounds. They live in the blocks' layouts, never
// in the text, the undo stack or the modified flag. Both layers are merged
// here because a block holds a single list of formats.
//
// Formats reach a block only when it is about to be painted, so a new set of
// tokens for a 2 MB document costs nothing until it is scrolled through.
// Edits move the ranges with the text until new ones arrive.
class DisplayFormatLayer : public QObject {
    Q_OBJECT
public:
    // The view's layer, created on first use as a child of the view.
    static DisplayFormatLayer *of(QPlainTextEdit *view);
    // What the view's highlighter paints with: its tokens become the syntax colours.
    static SyntaxHighlighter::TokenPainter syntaxPainter(QPlainTextEdit *view);

    // Replaces the syntax colours. textLength is the length of the text the
    // tokens were found in; a token that ends beyond it is not painted.
    void setSyntaxTokens(const QList<SyntaxToken> &tokens, qsizetype textLength);
    // Replaces the match backgrounds; a range beyond the text's end is not painted.
    void setMatchHighlights(const QList<MatchHighlight> &matches);

    // True while dark colours are shown: the view's window colour is dark.
    bool usesDarkColors() const { return m_dark; }

    // Brings every block's formats up to date at once, for callers that read
    // or render blocks that were never painted on screen.
    void applyAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ForegroundRange {
        qsizetype start;
        qsizetype end;
        int color; // index into m_syntaxColors
    };
    struct BackgroundRange {
        qsizetype start;
        qsizetype end;
        QColor color;
        QColor textColor;
    };

    explicit DisplayFormatLayer(QPlainTextEdit *view);

    void attachDocument();
    void onContentsChange(int position, int removed, int added);
    void invalidateAllBlocks();
    void applyBlocks(int firstBlockNumber, int lastBlockNumber);
    bool applyBlock(const QTextBlock &block);
    bool refreshAppearance();

    QPointer<QPlainTextEdit> m_view;
    QPointer<QTextDocument> m_document;

    std::vector<ForegroundRange> m_foregrounds; // ascending, non-overlapping
    std::vector<SyntaxColor> m_syntaxColors;
    qsizetype m_foregroundsTextSize = -1; // characterCount() they belong to
    std::vector<BackgroundRange> m_backgrounds; // ascending
    qsizetype m_backgroundsTextSize = -1;

    // Per block number: the value of m_version its formats were built from.
    std::vector<quint64> m_blockVersions;
    quint64 m_version = 1;
    bool m_dark = false;
};

} // namespace ruvo
