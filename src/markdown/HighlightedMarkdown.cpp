/*
 * Puts ** around each case-insensitive match of a literal search text, copying the stretches
 * between matches as they are. An empty search, a pattern that does not compile or a text without
 * matches returns the input unchanged.
 */
#include "markdown/HighlightedMarkdown.h"

#include "platform/IcuRegex.h"

namespace ruvo {

namespace {

// Every character that could mean something to the pattern is escaped; a
// backslash before any other non-letter is a literal in ICU as well.
QString escapedPattern(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Letters and digits stay bare because a backslash could give them a meaning of their own;
        // "a+b" becomes "a\+b".
        if (c.unicode() < 128 && !c.isLetterOrNumber() && !c.isSpace())
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

QString highlightedMarkdown(const QString &markdown, const QString &search)
{
    if (search.isEmpty())
        return markdown;
    const auto compiled = IcuRegex::compile(QStringLiteral("(?i)(") + escapedPattern(search) + u')');
    if (!compiled.regex)
        return markdown;
    IcuRegex::Matcher matcher(*compiled.regex, markdown, {}, {});
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (from < markdown.size() && matcher.findNext(from, markdown.size()) == IcuRegex::FindResult::Found) {
        const IcuRegex::Span match = matcher.group(1);
        if (match.length() == 0) {
            // Stepping past an empty match keeps the loop moving; the skipped character is still
            // copied later, as `copied` stays put.
            from = match.end + 1;
            continue;
        }
        out += QStringView(markdown).mid(copied, match.start - copied);
        out += QStringLiteral("**");
        out += QStringView(markdown).mid(match.start, match.length());
        out += QStringLiteral("**");
        copied = match.end;
        from = match.end;
    }
    // A non-empty match ends above 0, so 0 means nothing was marked.
    if (copied == 0)
        return markdown;
    out += QStringView(markdown).mid(copied);
    return out;
}

} // namespace ruvo
