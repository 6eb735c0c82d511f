#pragma once

#include "syntax/ScanCancellation.h"
#include "syntax/SyntaxLanguage.h"
#include "syntax/SyntaxToken.h"

#include <QList>
#include <QString>

namespace ruvo {

// Texts longer than this (UTF-16 units) are never highlighted.
inline constexpr qsizetype kMaxHighlightLength = 2'000'000;

// The tokens of all the language's rules in text, ascending and never
// overlapping: at each position the match that starts first wins (on a tie,
// the rule listed first) and scanning resumes after it. A rule whose match
// runs away (catastrophic backtracking, exhausted stack) has no further
// matches in this scan. Safe to run on any thread; stops early, with what it
// has, once cancellation is set.
QList<SyntaxToken> tokenize(const QString &text, const SyntaxLanguage &language,
                            const ScanCancellation &cancellation);

// tokenize's tokens, the text cut at line starts into up to `pieces` pieces
// that are scanned at the same time, each on a thread of its own.
QList<SyntaxToken> tokenizeInPieces(const QString &text, const SyntaxLanguage &language,
                                    const ScanCancellation &cancellation, int pieces);
// How many pieces a text of this length is worth, on this machine.
int scanPiecesFor(qsizetype textLength);

} // namespace ruvo
