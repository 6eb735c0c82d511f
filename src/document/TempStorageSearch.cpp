/*
 * Searches a storage by flattening it into one string first.
 */
#include "document/SearchMatches.h"
namespace ruvo {
QList<MatchRange> findMatches(const TextStorage &text, const QString &search) { return findMatches(text.toString(), search); }
// Searches the whole text again, so `before` and the edit's bounds have no effect.
QList<MatchRange> updateMatches(const QList<MatchRange> &, const TextStorage &after, qsizetype, qsizetype, qsizetype, const QString &search) { return findMatches(after, search); }
}
