#include "config/ConfigParser.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace ruvo {
namespace {

// Offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included), or
// -1 when all bytes are well formed.
qsizetype firstInvalidUtf8Byte(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return i;
        if (n - i < length)
            return i;
        // The second byte's range is what excludes overlong forms, surrogates
        // and values beyond U+10FFFF.
        uchar low = 0x80, high = 0xBF;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        if (p[i + 1] < low || p[i + 1] > high)
            return i;
        for (qsizetype k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
        }
        i += length;
    }
    return -1;
}

// Line and column (1-based, UTF-16 units) just after the text, counting line
// ends as the JSON5 reader does: LF, CR, CRLF, U+2028 and U+2029.
std::pair<int, int> endPosition(const QString &text)
{
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool crBeforeLf = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if ((c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) && !crBeforeLf) {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, int(text.size() - lineStart) + 1};
}

// The text without a leading byte order mark, or where it stops being UTF-8,
// reported the way the JSON5 reader reports its own errors.
std::variant<QString, Json5Error> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const qsizetype bad = firstInvalidUtf8Byte(bytes);
    if (bad < 0)
        return QString(decoder.decode(bytes));

    const auto [line, column] = endPosition(decoder.decode(QByteArrayView(bytes).first(bad)));
    const QString byte = QString::number(uchar(bytes.at(bad)), 16).toUpper();
    return Json5Error{QStringLiteral("invalid UTF-8 byte 0x%1").arg(byte), line, column};
}

enum class Verdict { Accepted, Rejected };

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
    config.fontSize = std::clamp(size, 8.0, 72.0);
    return Verdict::Accepted;
}

Verdict readTabWidth(const Json5Value &value, RuvoConfig &config)
{
    constexpr int widest = 16;
    if (value.isInteger()) {
        const qint64 width = value.toInteger();
        if (width < 1)
            return Verdict::Rejected;
        config.tabWidth = int(std::min<qint64>(width, widest));
        return Verdict::Accepted;
    }
    if (!value.isDouble())
        return Verdict::Rejected;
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
    if (!patterns)
        return Verdict::Rejected;
    config.sidebarExclude = *patterns;
    return Verdict::Accepted;
}

// One row per key, in the order the keys are checked and their issues listed.
// A reader writes the setting only when it accepts the value.
struct KeyRule {
    QLatin1StringView key;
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
    return QStringLiteral("%1: “%2” should be %3; using the default.")
        .arg(configFileLabel, rule.key, rule.expected);
}

} // namespace

ConfigParseResult parseConfig(const QByteArray &bytes)
{
    std::variant<QString, Json5Error> text = decodeUtf8(bytes);
    if (const auto *error = std::get_if<Json5Error>(&text))
        return *error;

    const Json5Result json = parseJson5(std::get<QString>(text));
    if (!json.value)
        return json.error;
    if (!json.value->isObject())
        return ConfigError{QStringLiteral("%1: the top level must be an object { … }.").arg(configFileLabel)};

    ParsedConfig result{defaultConfig(), {}};
    for (const KeyRule &rule : keyRules) {
        const Json5Value *value = json.value->find(QString(rule.key));
        if (value && rule.read(*value, result.config) == Verdict::Rejected)
            result.issues << rejectedValueIssue(rule);
    }
    return result;
}

} // namespace ruvo
