/*
 * Turns JSON5 bytes into a complete configuration that always has a usable value for each setting.
 * It starts from the defaults and runs a table of rules over the top-level object, one reader
 * function per key. A reader overwrites its setting only on success, so a bad value costs just
 * that key and adds one message. Only unreadable text or a top level that is not an object makes
 * the whole parse fail.
 */
#include "config/ConfigParser.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace ruvo {
namespace {

enum class Verdict { Accepted, Rejected };

// One item that is not a string rejects the whole list. An empty array gives an empty list, not
// nullopt, and the callers judge it differently: readFont refuses it, readSidebarExclude accepts
// it.
std::optional<QStringList> stringList(const Json5Value &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const Json5Value &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list << item.toString();
    }
    return list;
}

Verdict readFont(const Json5Value &value, RuvoConfig &config)
{
    if (value.isString()) {
        config.fontNames = QStringList{value.toString()};
        return Verdict::Accepted;
    }
    const std::optional<QStringList> names = stringList(value);
    if (!names || names->isEmpty())
        return Verdict::Rejected;
    config.fontNames = *names;
    return Verdict::Accepted;
}

Verdict readFontSize(const Json5Value &value, RuvoConfig &config)
{
    if (!value.isNumber())
        return Verdict::Rejected;
    const double size = value.toDouble();
    if (!(size > 0)) // also rejects NaN
        return Verdict::Rejected;
    // Positive sizes out of range are pulled in, not rejected: 4 becomes 8 and 100 becomes 72,
    // while 0 or -3 was refused above.
    config.fontSize = std::clamp(size, 8.0, 72.0);
    return Verdict::Accepted;
}

Verdict readTabWidth(const Json5Value &value, RuvoConfig &config)
{
    constexpr int widest = 16;
    // Integers and doubles are stored apart, so each has its own path with the same outcome: below
    // 1 is rejected, above 16 becomes 16.
    if (value.isInteger()) {
        const qint64 width = value.toInteger();
        if (width < 1)
            return Verdict::Rejected;
        // The minimum is taken as qint64, before narrowing, so a huge number ends as 16 instead of
        // wrapping in int.
        config.tabWidth = int(std::min<qint64>(width, widest));
        return Verdict::Accepted;
    }
    if (!value.isDouble())
        return Verdict::Rejected;
    // A double passes only if it is whole: 2.5 differs from its rounded value 3 and is rejected.
    const double width = value.toDouble();
    // std::round rounds halves away from zero; infinities and NaN are no whole numbers.
    if (!std::isfinite(width) || width != std::round(width) || width < 1)
        return Verdict::Rejected;
    // Compare before converting: a double beyond int's range must never be cast.
    config.tabWidth = width >= widest ? widest : int(width);
    return Verdict::Accepted;
}

Verdict readTabInsertsSpaces(const Json5Value &value, RuvoConfig &config)
{
    if (!value.isBool())
        return Verdict::Rejected;
    config.tabInsertsSpaces = value.toBool();
    return Verdict::Accepted;
}

Verdict readAutoIndent(const Json5Value &value, RuvoConfig &config)
{
    if (!value.isBool())
        return Verdict::Rejected;
    config.autoIndent = value.toBool();
    return Verdict::Accepted;
}

Verdict readSyntax(const Json5Value &value, RuvoConfig &config)
{
    // An explicit null is a valid choice meaning no syntax file, unlike an empty string, which is
    // rejected and leaves the default.
    if (value.isNull()) {
        config.syntaxPath.reset();
        return Verdict::Accepted;
    }
    if (!value.isString() || value.toString().isEmpty())
        return Verdict::Rejected;
    config.syntaxPath = value.toString();
    return Verdict::Accepted;
}

Verdict readSidebarExclude(const Json5Value &value, RuvoConfig &config)
{
    const std::optional<QStringList> patterns = stringList(value);
    // An empty list is accepted, which replaces the default patterns with none.
    if (!patterns)
        return Verdict::Rejected;
    config.sidebarExclude = *patterns;
    return Verdict::Accepted;
}

// One row per key, in the order the keys are checked and their issues listed.
// A reader writes the setting only when it accepts the value.
struct KeyRule {
    QLatin1StringView key;
    // Completes the sentence "should be …" in the issue, so it must read as a noun phrase.
    QLatin1StringView expected;
    Verdict (*read)(const Json5Value &, RuvoConfig &);
};

constexpr KeyRule keyRules[] = {
    {QLatin1StringView("font"), QLatin1StringView("a font name or a list of font names"), readFont},
    {QLatin1StringView("fontSize"), QLatin1StringView("a number"), readFontSize},
    {QLatin1StringView("tabWidth"), QLatin1StringView("a whole number from 1 to 16"), readTabWidth},
    {QLatin1StringView("tabInsertsSpaces"), QLatin1StringView("true or false"), readTabInsertsSpaces},
    {QLatin1StringView("autoIndent"), QLatin1StringView("true or false"), readAutoIndent},
    {QLatin1StringView("syntax"), QLatin1StringView("a file path"), readSyntax},
    {QLatin1StringView("sidebarExclude"), QLatin1StringView("a list of names or patterns"), readSidebarExclude},
};

QString rejectedValueIssue(const KeyRule &rule)
{
    // The three-argument arg() fills all places in one pass, so a percent sign in one text is not
    // taken for a place marker.
    return QStringLiteral("%1: “%2” should be %3; using the default.")
        .arg(configFileLabel, rule.key, rule.expected);
}

} // namespace

ConfigParseResult parseConfig(const QByteArray &bytes)
{
    const Json5Result json = parseJson5Utf8(bytes);
    if (!json.value)
        return json.error;
    if (!json.value->isObject())
        return ConfigError{QStringLiteral("%1: the top level must be an object { … }.").arg(configFileLabel)};

    // A key that is missing or rejected keeps the value set here.
    ParsedConfig result{defaultConfig(), {}};
    for (const KeyRule &rule : keyRules) {
        // Null means the key is absent, which is no issue. Keys without a rule are never looked
        // up, so they pass silently.
        const Json5Value *value = json.value->find(QString(rule.key));
        if (value && rule.read(*value, result.config) == Verdict::Rejected)
            result.issues << rejectedValueIssue(rule);
    }
    return result;
}

} // namespace ruvo
