#pragma once

#include "syntax/SyntaxColor.h"
#include "syntax/SyntaxHighlighter.h"
#include "syntax/SyntaxToken.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextLayout>

#include <vector>

namespace ruvo {

class RuvoTextView;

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
// pairs) and search-match backgrounds. They are read by the view when it lays
// out the lines in view, never written into the text, the undo stack or the
// modified flag, so a new set of tokens for a 2 MB document costs nothing
// until it is scrolled through. Edits move the ranges with the text until
// new ones arrive.
class DisplayFormatLayer : public QObject {
    Q_OBJECT
public:
    // Made by the view itself, as its child.
    explicit DisplayFormatLayer(RuvoTextView *view);

    // The view's layer.
    static DisplayFormatLayer *of(RuvoTextView *view);
    // What the view's highlighter paints with: its tokens become the syntax colours.
    static SyntaxHighlighter::TokenPainter syntaxPainter(RuvoTextView *view);

    // Replaces the syntax colours. textLength is the length of the text the
    // tokens were found in; a token that ends beyond it is not painted.
    void setSyntaxTokens(const QList<SyntaxToken> &tokens, qsizetype textLength);
    // Replaces the match backgrounds; a range beyond the text's end is not painted.
    void setMatchHighlights(const QList<MatchHighlight> &matches);

    // True while dark colours are shown: the view's window colour is dark.
    bool usesDarkColors() const { return m_dark; }

    // The formats of [start, end), positions relative to start.
    QList<QTextLayout::FormatRange> formats(qsizetype start, qsizetype end) const;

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

    qsizetype textSize() const;
    void onContentsChange(qsizetype position, qsizetype removed, qsizetype added);
    void invalidate();
    bool refreshAppearance();

    QPointer<RuvoTextView> m_view;
    std::vector<ForegroundRange> m_foregrounds; // ascending, non-overlapping
    std::vector<SyntaxColor> m_syntaxColors;
    qsizetype m_foregroundsTextSize = -1; // the text size they belong to
    std::vector<BackgroundRange> m_backgrounds; // ascending
    qsizetype m_backgroundsTextSize = -1;
    QList<MatchHighlight> m_matches; // as last set, so an equal list costs nothing
    bool m_dark = false;
};

} // namespace ruvo
