#pragma once

#include <QString>

#include <functional>
#include <memory>

struct URegularExpression;

namespace ruvo {

// A compiled ICU regular expression whose only option is that "^" and "$"
// match at every line boundary. It is immutable and may be shared between
// threads; matching happens through a Matcher, one per thread and text.
class IcuRegex {
public:
    struct CompileResult {
        std::shared_ptr<const IcuRegex> regex; // null when the pattern does not compile
        QString errorText;                     // ICU's reason and offset, otherwise empty
    };

    static CompileResult compile(const QString &pattern);

    ~IcuRegex();
    IcuRegex(const IcuRegex &) = delete;
    IcuRegex &operator=(const IcuRegex &) = delete;

    const QString &pattern() const { return m_pattern; }
    int captureGroupCount() const { return m_captureGroupCount; }

    // Where a capture group matched, in UTF-16 units; start is -1 for a group
    // that did not take part.
    struct Span {
        qsizetype start = -1;
        qsizetype end = -1;
        bool tookPart() const { return start >= 0; }
        qsizetype length() const { return end - start; }
    };

    // Keeps a long match from holding its thread: the match engine counts
    // its work in steps of roughly 0.1 ms on this machine.
    struct Limits {
        int timeLimitSteps = 0;           // 0: no limit
        int stackLimitBytes = 8'000'000;  // ICU's own default
    };

    enum class FindResult {
        Found,
        NotFound,
        RanAway, // time or stack limit reached (catastrophic backtracking)
        Stopped, // the stop check asked to stop
    };

    // Polled while a match runs; returning true stops the match.
    using StopCheck = std::function<bool()>;

    // A clone of the expression bound to one text. Searches see the whole
    // text (transparent bounds) and "^"/"$" match only at real line or text
    // boundaries (no anchoring bounds), whatever region is searched.
    class Matcher {
    public:
        Matcher(const IcuRegex &regex, QString text, StopCheck stop, Limits limits);
        ~Matcher();
        Matcher(const Matcher &) = delete;
        Matcher &operator=(const Matcher &) = delete;

        // The first match that starts in [from, to).
        FindResult findNext(qsizetype from, qsizetype to) { return findNext(from, to, to); }
        // The first match in [from, to) that starts before startsBefore; the
        // search gives up at that position, however far the next match is.
        FindResult findNext(qsizetype from, qsizetype to, qsizetype startsBefore);
        // Group n of the last match found (0: the whole match).
        Span group(int n) const;

    private:
        QString m_text; // ICU keeps a pointer into this; it must not change while we match
        StopCheck m_stop;
        URegularExpression *m_regex = nullptr;
        qsizetype m_startsBefore = 0;
        bool m_passedStarts = false; // the search gave up at m_startsBefore
    };

private:
    IcuRegex(QString pattern, URegularExpression *compiled, int captureGroupCount);

    QString m_pattern;
    URegularExpression *m_compiled; // only ever cloned, never matched itself
    int m_captureGroupCount;
};

} // namespace ruvo
