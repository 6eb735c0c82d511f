#include "syntax/SyntaxTokenizer.h"

#include "platform/IcuRegex.h"

#include <algorithm>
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

    void searchFrom(qsizetype from, qsizetype textLength)
    {
        next.reset();
        if (from >= textLength || matcher->findNext(from, textLength) != IcuRegex::FindResult::Found)
            return; // not found, ran away or stopped: no further match for this rule
        const IcuRegex::Span whole = matcher->group(0);
        next = NextMatch{whole.start, whole.end, matcher->group(rule->group)};
    }
};

} // namespace

QList<SyntaxToken> tokenize(const QString &text, const SyntaxLanguage &language,
                            const ScanCancellation &cancellation)
{
    const qsizetype length = text.size();
    QList<SyntaxToken> tokens;
    if (length == 0 || language.rules.isEmpty())
        return tokens;

    const IcuRegex::StopCheck stop = [&cancellation] { return cancellation.isCancelled(); };
    std::vector<RuleCursor> cursors;
    cursors.reserve(size_t(language.rules.size()));
    for (const SyntaxRule &rule : language.rules) {
        cursors.push_back({&rule, std::make_unique<IcuRegex::Matcher>(*rule.regex, text, stop, limitsFor(length)),
                           std::nullopt});
        cursors.back().searchFrom(0, length);
    }
    if (cancellation.isCancelled())
        return tokens;

    for (;;) {
        RuleCursor *winner = nullptr;
        for (RuleCursor &cursor : cursors) {
            if (cursor.next && (!winner || cursor.next->start < winner->next->start))
                winner = &cursor; // strict: on a tie the earlier rule stays
        }
        if (!winner)
            break;

        const NextMatch match = *winner->next;
        qsizetype position;
        if (match.end > match.start) {
            // A group inside a look-around may reach outside the match; what
            // lies outside belongs to whatever matches there.
            const qsizetype start = std::max(match.group.start, match.start);
            const qsizetype end = std::min(match.group.end, match.end);
            if (match.group.tookPart() && end > start)
                tokens.append({start, end - start, winner->rule->scope, winner->rule->color});
            position = match.end;
        } else {
            position = match.start + 1; // an empty match must not stall the scan
        }

        for (RuleCursor &cursor : cursors) {
            if (cursor.next && cursor.next->start < position)
                cursor.searchFrom(position, length);
        }
        if (cancellation.isCancelled())
            break;
    }
    return tokens;
}

} // namespace ruvo
