#pragma once

#include "document/SearchMatches.h"
#include "editor/FollowingRanges.h"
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

// How search matches are painted: the current one, every other one, and the
// text on either.
struct MatchColors {
    QColor current;
    QColor other;
    QColor text; // invalid keeps the syntax colour

    friend bool operator==(const MatchColors &, const MatchColors &) = default;
};

// The display-only colours of one text view: syntax foregrounds (light/dark
// pairs) and search-match backgrounds. They are read by the view when it lays
// out the lines in view, never written into the text, the undo stack or the
// modified flag, so a new set of tokens for a 2 MB document costs nothing
// until it is scrolled through. Edits move the ranges with the text until
// new ones arrive; both sets belong to the revision of the view's text they
// were given or last moved for, and only an edit of that revision moves them.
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
    // Replaces the syntax colours in [from, to) only, where all the tokens lie;
    // the others stay if they belong to the text shown now.
    void replaceSyntaxTokens(const QList<SyntaxToken> &tokens, qsizetype textLength, qsizetype from, qsizetype to);
    // Replaces the match backgrounds: ascending, non-overlapping ranges, as
    // the find bar finds them, and the index of the current one (-1: none).
    // The list is kept as it is, so a new list of many matches costs nothing
    // until lines are laid out; a range beyond the text's end is not painted.
    void setMatches(const QList<MatchRange> &matches, qsizetype current, const MatchColors &colors);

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
    // A match with its place in the list it was given in.
    struct BackgroundRange {
        qsizetype start;
        qsizetype end;
        qsizetype index;
    };

    // The tokens' ranges after those already in `into`, in the colours of m_syntaxColors
    // (extended as needed).
    void appendForegrounds(std::vector<ForegroundRange> &into, const QList<SyntaxToken> &tokens, qsizetype textLength);
    qsizetype textSize() const;
    quint64 textRevision() const;
    void onContentsChange(qsizetype position, qsizetype removed, qsizetype added);
    void invalidate();
    bool refreshAppearance();
    bool showsMatches(const QList<MatchRange> &matches) const;

    QPointer<RuvoTextView> m_view;
    FollowingRanges<ForegroundRange> m_foregrounds; // ascending, non-overlapping
    std::vector<SyntaxColor> m_syntaxColors;
    FollowingRanges<BackgroundRange> m_matches; // ascending
    qsizetype m_currentMatch = -1; // into the list as given
    MatchColors m_matchColors;
    bool m_dark = false;
};

} // namespace ruvo
