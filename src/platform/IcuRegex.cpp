#include "platform/IcuRegex.h"

#include <unicode/uregex.h>

namespace ruvo {

namespace {

const UChar *icuChars(const QString &text)
{
    // constData, not utf16(): utf16() may detach and copy.
    return reinterpret_cast<const UChar *>(text.constData());
}

} // namespace

IcuRegex::CompileResult IcuRegex::compile(const QString &pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    // UREGEX_MULTILINE lets ^ and $ match at line breaks inside the text too.
    URegularExpression *compiled = uregex_open(icuChars(pattern), int32_t(pattern.size()),
                                               UREGEX_MULTILINE, &parseError, &status);
    if (U_FAILURE(status)) {
        if (compiled)
            uregex_close(compiled);
        return {nullptr, QStringLiteral("%1 at offset %2")
                             .arg(QString::fromLatin1(u_errorName(status)))
                             .arg(parseError.offset)};
    }
    // The whole match is not counted: "(a)(b)" gives 2.
    const int groups = uregex_groupCount(compiled, &status);
    // A private constructor rules out make_shared.
    return {std::shared_ptr<const IcuRegex>(new IcuRegex(pattern, compiled, groups)), {}};
}

IcuRegex::IcuRegex(QString pattern, URegularExpression *compiled, int captureGroupCount)
    : m_pattern(std::move(pattern)), m_compiled(compiled), m_captureGroupCount(captureGroupCount)
{
}

IcuRegex::~IcuRegex()
{
    uregex_close(m_compiled);
}

IcuRegex::Matcher::Matcher(const IcuRegex &regex, QString text, StopCheck stop, Limits limits)
    : m_text(std::move(text)), m_stop(std::move(stop))
{
    UErrorCode status = U_ZERO_ERROR;
    m_regex = uregex_clone(regex.m_compiled, &status);
    if (U_FAILURE(status)) {
        m_regex = nullptr;
        return;
    }
    uregex_setText(m_regex, icuChars(m_text), int32_t(m_text.size()), &status);
    // A clone starts with ICU's defaults: opaque, anchoring bounds, no limits
    // and no callback, so everything is set here on every clone.
    uregex_useTransparentBounds(m_regex, true, &status);
    uregex_useAnchoringBounds(m_regex, false, &status);
    uregex_setTimeLimit(m_regex, limits.timeLimitSteps, &status);
    uregex_setStackLimit(m_regex, limits.stackLimitBytes, &status);
    if (m_stop) {
        auto keepGoing = [](const void *context, int32_t) -> UBool {
            return !(*static_cast<const StopCheck *>(context))();
        };
        uregex_setMatchCallback(m_regex, keepGoing, &m_stop, &status);
    }
    // Called with each position a search is about to try a match at.
    auto beforeLimit = [](const void *context, int64_t position) -> UBool {
        auto *self = const_cast<Matcher *>(static_cast<const Matcher *>(context));
        self->m_passedStarts = position >= self->m_startsBefore;
        return !self->m_passedStarts;
    };
    uregex_setFindProgressCallback(m_regex, beforeLimit, this, &status);
    if (U_FAILURE(status)) {
        uregex_close(m_regex);
        m_regex = nullptr;
    }
}

IcuRegex::Matcher::~Matcher()
{
    if (m_regex)
        uregex_close(m_regex);
}

IcuRegex::FindResult IcuRegex::Matcher::findNext(qsizetype from, qsizetype to, qsizetype startsBefore)
{
    if (!m_regex || from < 0 || to > m_text.size() || from >= to || from >= startsBefore)
        return FindResult::NotFound;
    m_startsBefore = startsBefore;
    m_passedStarts = false;
    UErrorCode status = U_ZERO_ERROR;
    // Setting the region resets the search to its start but keeps the bounds modes.
    uregex_setRegion64(m_regex, from, to, &status);
    const bool found = uregex_findNext(m_regex, &status);
    switch (status) {
    case U_ZERO_ERROR:
        return found ? FindResult::Found : FindResult::NotFound;
    case U_REGEX_STOPPED_BY_CALLER:
        return m_passedStarts ? FindResult::NotFound : FindResult::Stopped;
    default:
        // U_REGEX_TIME_OUT, U_REGEX_STACK_OVERFLOW and anything unforeseen:
        // this expression cannot be matched here.
        return FindResult::RanAway;
    }
}

IcuRegex::Span IcuRegex::Matcher::group(int n) const
{
    if (!m_regex)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const int64_t start = uregex_start64(m_regex, n, &status);
    const int64_t end = uregex_end64(m_regex, n, &status);
    // A group that took no part in the match starts at -1: "(a)|b" on "b" leaves group 1 unset.
    if (U_FAILURE(status) || start < 0)
        return {};
    // Offsets count from the start of the text, not of the searched range.
    return {qsizetype(start), qsizetype(end)};
}

} // namespace ruvo
