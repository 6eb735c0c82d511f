#pragma once

#include "document/SearchMatches.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <optional>

class QTextDocument;

namespace ruvo {

// The find bar's search as a rendered document shows it.
struct PreviewSearch {
    QString text;                        // empty: nothing is emphasised
    std::optional<qsizetype> current;    // the find bar's current match
    QColor currentColor;
    QColor otherColor;
    QColor textColor;                    // invalid keeps the text's own colour

    bool operator==(const PreviewSearch &) const = default;
};

// Emphasises the matches of a search in the text a rendered document
// shows (never in link targets, image sources or markup, which it does not
// hold): bold on the match colours. The matches are found in document
// order, so they count and step as the find bar's do wherever every match
// is visible. Only a window of matches is emphasised at once, so a search
// with a hundred thousand hits costs no more than one with a thousand.
class MatchEmphasis {
public:
    static constexpr qsizetype kWindow = 400;

    // A document rendered anew: nothing in it is emphasised.
    void reset(QTextDocument *document);
    // Finds the search's matches and emphasises those around the current one.
    void setSearch(const PreviewSearch &search);
    // Moves the emphasised window so that it starts near the match at or
    // after `position`, unless that match is emphasised already.
    void emphasizeFrom(int position);

    // Document positions, in document order.
    const QList<MatchRange> &matches() const { return m_matches; }
    // The find bar's current match, clamped to the matches found here.
    std::optional<qsizetype> current() const;
    qsizetype windowStart() const { return m_windowStart; }
    qsizetype windowEnd() const { return m_windowEnd; }

private:
    struct Saved {
        int position;
        int length;
        QTextCharFormat format;
    };

    void emphasizeWindow(qsizetype start);

    QTextDocument *m_document = nullptr;
    PreviewSearch m_search;
    QList<MatchRange> m_matches;
    QList<Saved> m_saved;
    qsizetype m_windowStart = 0;
    qsizetype m_windowEnd = 0;
};

} // namespace ruvo
