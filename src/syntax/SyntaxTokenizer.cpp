#include "syntax/SyntaxTokenizer.h"

#include "platform/IcuRegex.h"

#include <QThread>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

namespace {

// A single search may legitimately walk the whole text, so its budget grows
// with the text: about 0.1 s plus 0.1 s per 100,000 units. Only a runaway
// pattern spends it.
IcuRegex::Limits limitsFor(qsizetype textLength)
{
    return {int(1000 + textLength / 100), 8'000'000};
}

struct NextMatch {
    qsizetype start;
    qsizetype end;
    IcuRegex::Span group; // of the rule's group
};

struct RuleCursor {
    const SyntaxRule *rule;
    std::unique_ptr<IcuRegex::Matcher> matcher;
    std::optional<NextMatch> next;

    // Only a match starting before startsBefore counts: the search stops
    // there rather than look through the rest of the text for a rare rule.
    void searchFrom(qsizetype from, qsizetype textLength, qsizetype startsBefore)
    {
        next.reset();
        if (from >= textLength || matcher->findNext(from, textLength, startsBefore) != IcuRegex::FindResult::Found)
            return; // none before startsBefore, ran away or stopped: no further match for this rule
        const IcuRegex::Span whole = matcher->group(0);
        next = NextMatch{whole.start, whole.end, matcher->group(rule->group)};
    }
};

// Where the scan picks its next match, and how many tokens it had found
// before. A scan's state is only this position: every rule's next match is
// its first one starting there or later.
struct Resume {
    qsizetype position;
    qsizetype tokensBefore;
};

struct PieceScan {
    QList<SyntaxToken> tokens;
    std::vector<Resume> resumes;
    // Where the scan left the piece: at or past its end (a match may run on),
    // or where it met `joinAt`.
    qsizetype exit = 0;
    // The entry of `joinAt` the scan met, if it met one.
    std::optional<size_t> joined;
};

// The scan from `from` of the matches that start before `to`; each rule's
// search sees the rest of the text, as a match may run past `to`. Stops early
// at a resume position it shares with `joinAt` (another piece's scan): from
// there on the two would find the same.
PieceScan scanPiece(const QString &text, const SyntaxLanguage &language, const ScanCancellation &cancellation,
                    qsizetype from, qsizetype to, const std::vector<Resume> *joinAt = nullptr)
{
    const qsizetype length = text.size();
    PieceScan scan;
    scan.exit = to;
    // Each piece's tokens hold scopes of their own: copies of one string
    // counted from many threads would contend for its count.
    QStringList scopes;
    for (const SyntaxRule &rule : language.rules)
        scopes.append(QString(rule.scope.constData(), rule.scope.size()));

    const IcuRegex::StopCheck stop = [&cancellation] { return cancellation.isCancelled(); };
    std::vector<RuleCursor> cursors;
    cursors.reserve(size_t(language.rules.size()));
    for (const SyntaxRule &rule : language.rules) {
        cursors.push_back({&rule, std::make_unique<IcuRegex::Matcher>(*rule.regex, text, stop, limitsFor(length)),
                           std::nullopt});
        cursors.back().searchFrom(from, length, to);
    }
    if (cancellation.isCancelled())
        return scan;

    qsizetype position = from;
    for (;;) {
        if (joinAt) {
            const auto found = std::lower_bound(joinAt->begin(), joinAt->end(), position,
                                                [](const Resume &resume, qsizetype at) { return resume.position < at; });
            if (found != joinAt->end() && found->position == position) {
                scan.joined = size_t(found - joinAt->begin());
                scan.exit = position;
                return scan;
            }
        }
        scan.resumes.push_back({position, scan.tokens.size()});
        RuleCursor *winner = nullptr;
        for (RuleCursor &cursor : cursors) {
            if (cursor.next && (!winner || cursor.next->start < winner->next->start))
                winner = &cursor; // strict: on a tie the earlier rule stays
        }
        // Nothing starts before the piece's end: the state is that of a
        // scan starting there.
        if (!winner || winner->next->start >= to)
            break;

        const NextMatch match = *winner->next;
        if (match.end > match.start) {
            // A group inside a look-around may reach outside the match; what
            // lies outside belongs to whatever matches there.
            const qsizetype start = std::max(match.group.start, match.start);
            const qsizetype end = std::min(match.group.end, match.end);
            if (match.group.tookPart() && end > start) {
                const auto rule = winner - cursors.data();
                scan.tokens.append({start, end - start, scopes[rule], winner->rule->color});
            }
            position = match.end;
        } else {
            position = match.start + 1; // an empty match must not stall the scan
        }
        if (position >= to) {
            scan.exit = position;
            break;
        }

        for (RuleCursor &cursor : cursors) {
            if (cursor.next && cursor.next->start < position)
                cursor.searchFrom(position, length, to);
        }
        if (cancellation.isCancelled())
            break;
    }
    return scan;
}

// The least a piece holds: a thread and matchers of its own cost far less
// than scanning this much.
constexpr qsizetype kPieceUnits = 128 * 1024;

// Piece boundaries: line starts near even shares of the text, and the early
// piece's ends.
std::vector<qsizetype> pieceStarts(const QString &text, int pieces, const EarlyPiece *early)
{
    std::vector<qsizetype> starts{0};
    for (int k = 1; k < pieces; ++k) {
        const qsizetype near = std::max(starts.back() + 1, text.size() * k / pieces);
        const qsizetype lineBreak = text.indexOf(u'\n', near);
        if (lineBreak < 0 || lineBreak + 1 >= text.size())
            break;
        starts.push_back(lineBreak + 1);
    }
    if (early) {
        // The early piece is scanned whole, however the others are cut.
        std::erase_if(starts, [&](qsizetype start) { return start > early->from && start < early->to; });
        for (const qsizetype end : {early->from, early->to}) {
            if (end > 0 && end < text.size())
                starts.push_back(end);
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    starts.push_back(text.size());
    return starts;
}

} // namespace

int scanPiecesFor(qsizetype textLength)
{
    return int(std::clamp<qsizetype>(textLength / kPieceUnits, 1, std::max(1, QThread::idealThreadCount())));
}

QList<SyntaxToken> tokenize(const QString &text, const SyntaxLanguage &language,
                            const ScanCancellation &cancellation)
{
    return tokenizeInPieces(text, language, cancellation, 1);
}

// Each piece is scanned from its first line as if the text began there. A
// match of the scan before may run into the piece (a block comment, a raw
// string): the piece's own scan is taken from the first position where both
// pick their next match, and where they never meet, the piece is scanned
// again from where the match before ended. The tokens are those of one scan
// of the whole text, whatever the rules.
QList<SyntaxToken> tokenizeInPieces(const QString &text, const SyntaxLanguage &language,
                                    const ScanCancellation &cancellation, int pieces, const EarlyPiece *early)
{
    const qsizetype length = text.size();
    if (length == 0 || language.rules.isEmpty())
        return {};
    if (early && (early->from < 0 || early->from >= std::min(early->to, length) || !early->scanned))
        early = nullptr;
    const std::vector<qsizetype> starts = pieceStarts(text, std::max(1, pieces), early);
    const size_t count = starts.size() - 1;
    const size_t earlyPiece = early ? size_t(std::lower_bound(starts.begin(), starts.end(), early->from) - starts.begin())
                                    : count;
    const auto scanOne = [&](size_t k) {
        PieceScan scan = scanPiece(text, language, cancellation, starts[k], starts[k + 1]);
        if (k == earlyPiece && !cancellation.isCancelled())
            early->scanned(scan.tokens, scan.exit);
        return scan;
    };
    std::vector<std::future<PieceScan>> running(count);
    if (earlyPiece > 0 && earlyPiece < count)
        running[earlyPiece] = std::async(std::launch::async, scanOne, earlyPiece);
    for (size_t k = 1; k < count; ++k) {
        if (!running[k].valid())
            running[k] = std::async(std::launch::async, scanOne, k);
    }
    PieceScan first = scanOne(0);
    QList<SyntaxToken> tokens = std::move(first.tokens);
    qsizetype position = first.exit;
    for (size_t k = 1; k < count; ++k) {
        PieceScan piece = running[k].get();
        if (cancellation.isCancelled() || position >= starts[k + 1])
            continue; // a match ran over the whole piece
        qsizetype taken = -1; // the first of the piece's own tokens that holds
        qsizetype exit = piece.exit;
        if (position == starts[k]) {
            taken = 0;
        } else {
            PieceScan again = scanPiece(text, language, cancellation, position, starts[k + 1], &piece.resumes);
            tokens.append(std::move(again.tokens));
            if (again.joined)
                taken = piece.resumes[*again.joined].tokensBefore;
            else
                exit = again.exit;
        }
        if (taken >= 0)
            tokens.append(piece.tokens.sliced(taken));
        position = exit;
    }
    return tokens;
}

} // namespace ruvo
