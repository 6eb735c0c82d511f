#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "text/TextStorage.h"

namespace ruvo {

// One hit of the find bar: start and length in UTF-16 units of the searched
// text. The length is that of the text covered, which can differ from the
// search string's (ß against "ss", é against e + U+0301).
struct MatchRange {
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const MatchRange &a, const MatchRange &b) = default;
};

// Every non-overlapping, leftmost occurrence of `search` in `text`, compared
// without regard to case: full Unicode case folding, canonically equivalent
// sequences equal, accents and widths still significant. A match never starts
// or ends inside a combining sequence. An empty search string matches nothing.
// Time is linear in the text: within a run of hundreds of marks, far beyond
// any real text, marks are put in canonical order a few hundred at a time.
QList<MatchRange> findMatches(const QString &text, const QString &search);
// The same over the storage's chunks, without flattening the text.
QList<MatchRange> findMatches(const TextStorage &text, const QString &search);

// The matches of `search` in `after`, given `before`, those in the text that
// the edit turned into `after` by replacing [position, position + removed)
// with `added` units. Only the text near the edit is searched again, as far
// as the edit can change what matches.
QList<MatchRange> updateMatches(const QList<MatchRange> &before, const TextStorage &after, qsizetype position,
                                qsizetype removed, qsizetype added, const QString &search);

// The position of the current match in a list of `matchCount` matches: none
// for an empty list, otherwise `currentMatchIndex` clamped to the last one.
// The stored index is left as it is, so it comes back when matches do.
std::optional<qsizetype> currentMatch(qsizetype matchCount, qsizetype currentMatchIndex);

// The index to store after stepping forward or backward from the current
// match, wrapping at either end; with no matches, `currentMatchIndex` itself.
qsizetype selectNextMatch(qsizetype matchCount, qsizetype currentMatchIndex);
qsizetype selectPreviousMatch(qsizetype matchCount, qsizetype currentMatchIndex);

} // namespace ruvo
