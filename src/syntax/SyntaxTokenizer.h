#pragma once

#include "syntax/ScanCancellation.h"
#include "syntax/SyntaxLanguage.h"
#include "syntax/SyntaxToken.h"

#include <QList>
#include <QString>

#include <functional>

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

// A part of the text scanned as a piece of its own ahead of the others, and
// handed over as soon as it is scanned: its tokens from a scan as if the text
// began at `from`, which the whole text's tokens may yet correct (a match from
// before may run into it), and where that scan left it (at or past `to`).
struct EarlyPiece {
    qsizetype from = 0;
    qsizetype to = 0;
    std::function<void(const QList<SyntaxToken> &tokens, qsizetype exit)> scanned; // on the piece's thread
};

// tokenize's tokens, the text cut at line starts into up to `pieces` pieces
// that are scanned at the same time, each on a thread of its own; `early`,
// if given, is one more piece, started first.
QList<SyntaxToken> tokenizeInPieces(const QString &text, const SyntaxLanguage &language,
                                    const ScanCancellation &cancellation, int pieces,
                                    const EarlyPiece *early = nullptr);
// How many pieces a text of this length is worth, on this machine.
int scanPiecesFor(qsizetype textLength);

} // namespace ruvo
