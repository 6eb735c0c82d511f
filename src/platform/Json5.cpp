/*
 * Holds JSON5 values in a variant, writes them as canonical text, compares them, and turns text or
 * bytes into them. Bytes pass a UTF-8 check first; a bad byte gives an error and the parser does
 * not run, otherwise the decoded text goes on to Json5Parser. Arrays and objects sit behind shared
 * pointers to const data, so copying a value shares its children. The accessors answer a type
 * mismatch with false, zero or something empty, so callers that care about the difference test
 * type() first.
 */
#include "platform/Json5.h"

#include "platform/Json5Parser.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstring>
#include <variant>

namespace ruvo {

namespace {

// The order must follow the alternatives of m_value, because type() switches on the variant's
// index.
enum Index { NullIndex, BoolIndex, IntegerIndex, DoubleIndex, StringIndex, ArrayIndex, ObjectIndex };

// The ECMAScript Number-to-String form, so canonical text compares equal to
// what a JavaScript reader prints for the same document.
void appendFiniteNumber(QString &out, double d)
{
    if (d == 0) {
        out += QLatin1Char('0');
        return;
    }
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double. At
    // most 17 digits with sign, point and exponent fit easily in the buffer, so the error code is
    // not looked at.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
    const std::string_view text(buffer, written.ptr - buffer); // "-d.ddde+XX"
    const size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.remove_prefix(1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so a plus is stepped over: "e-07" gives -7 and
    // "e+21" gives 21.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);

    const int k = int(digits.size());
    // 1234.5 arrives as 1.2345e+03, so digits is "12345", k is 5 and n is 4: the point belongs
    // after the fourth digit.
    const int n = exponent + 1; // digits[0] sits at 10^(n-1)
    std::string result;
    // 1500 has digits "15" and n = 4, so two zeros follow. 1e20 has n = 21 and is still written
    // out; 1e21 has n = 22 and gets an exponent.
    if (k <= n && n <= 21) {
        result = digits + std::string(n - k, '0');
    } else if (0 < n && n <= 21) {
        result = digits.substr(0, n) + '.' + digits.substr(n);
    } else if (-6 < n && n <= 0) {
        // 0.00015 has n = -3, which puts three zeros between the point and "15".
        result = "0." + std::string(-n, '0') + digits;
    } else {
        result = digits.substr(0, 1);
        if (k > 1)
            result += '.' + digits.substr(1);
        result += n - 1 >= 0 ? "e+" : "e-";
        result += std::to_string(std::abs(n - 1));
    }
    if (negative)
        out += QLatin1Char('-');
    out += QLatin1String(result.data(), qsizetype(result.size()));
}

void appendNumberTag(QString &out, const char *what)
{
    // Written directly, because appendCanonical would double the dollar sign of the key.
    out += QLatin1String("{\"$num\":\"");
    out += QLatin1String(what);
    out += QLatin1String("\"}");
}

void appendDouble(QString &out, double d)
{
    // NaN and the infinities must be gone before appendFiniteNumber, which relies on finding an
    // exponent in the text.
    if (std::isnan(d))
        appendNumberTag(out, "NaN");
    else if (std::isinf(d))
        appendNumberTag(out, d > 0 ? "Infinity" : "-Infinity");
    else if (d == 0 && std::signbit(d))
        appendNumberTag(out, "-0");
    else
        appendFiniteNumber(out, d);
}

void appendQuoted(QString &out, QStringView s)
{
    static const char hex[] = "0123456789abcdef";
    out += QLatin1Char('"');
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        switch (c) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c >= 0x20 && c <= 0x7e) {
                out += qc;
            } else {
                // One UTF-16 unit gives four hex digits, so a character beyond U+FFFF comes out as
                // two escapes, one for each surrogate.
                const char escape[] = {'\\', 'u', hex[c >> 12], hex[(c >> 8) & 0xf], hex[(c >> 4) & 0xf],
                                       hex[c & 0xf]};
                out += QLatin1String(escape, 6);
            }
        }
    }
    out += QLatin1Char('"');
}

void appendCanonical(QString &out, const Json5Value &v)
{
    switch (v.type()) {
    case Json5Value::Type::Null: out += QLatin1String("null"); break;
    case Json5Value::Type::Bool: out += v.toBool() ? QLatin1String("true") : QLatin1String("false"); break;
    // Integer 1 and Double 1.0 both print as 1, so equal canonical text does not prove that two
    // values are equal under operator==.
    case Json5Value::Type::Integer: out += QString::number(v.toInteger()); break;
    case Json5Value::Type::Double: appendDouble(out, v.toDouble()); break;
    case Json5Value::Type::String: appendQuoted(out, v.toString()); break;
    case Json5Value::Type::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json5Value &item : v.toArray()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendCanonical(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case Json5Value::Type::Object: {
        out += QLatin1Char('{');
        bool first = true;
        // Repeated keys in an object built by hand are all written, although find() sees just the
        // last of them.
        for (const auto &[key, value] : v.toObject()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendQuoted(out, key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key);
            out += QLatin1Char(':');
            appendCanonical(out, value);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // 0 == -0 holds for doubles, so the sign bits have to be compared as well.
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

Json5Value Json5Value::boolean(bool b)
{
    Json5Value v;
    v.m_value = b;
    return v;
}

Json5Value Json5Value::integer(qint64 i)
{
    Json5Value v;
    v.m_value = i;
    return v;
}

Json5Value Json5Value::number(double d)
{
    Json5Value v;
    v.m_value = d;
    return v;
}

Json5Value Json5Value::string(QString s)
{
    Json5Value v;
    v.m_value = std::move(s);
    return v;
}

// The pointer stored here is never null, even for an empty array, which is why toArray() can
// dereference it unchecked. object() and toObject() work the same way.
Json5Value Json5Value::array(Array items)
{
    Json5Value v;
    v.m_value = std::make_shared<const Array>(std::move(items));
    return v;
}

Json5Value Json5Value::object(Object members)
{
    Json5Value v;
    v.m_value = std::make_shared<const Object>(std::move(members));
    return v;
}

Json5Value::Type Json5Value::type() const
{
    switch (m_value.index()) {
    case BoolIndex: return Type::Bool;
    case IntegerIndex: return Type::Integer;
    case DoubleIndex: return Type::Double;
    case StringIndex: return Type::String;
    case ArrayIndex: return Type::Array;
    case ObjectIndex: return Type::Object;
    default: return Type::Null;
    }
}

bool Json5Value::toBool() const
{
    const bool *b = std::get_if<bool>(&m_value);
    return b && *b;
}

qint64 Json5Value::toInteger() const
{
    const qint64 *i = std::get_if<qint64>(&m_value);
    return i ? *i : 0;
}

double Json5Value::toDouble() const
{
    if (const double *d = std::get_if<double>(&m_value))
        return *d;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (const qint64 *i = std::get_if<qint64>(&m_value))
        return double(*i);
    return 0;
}

QString Json5Value::toString() const
{
    const QString *s = std::get_if<QString>(&m_value);
    return s ? *s : QString();
}

const Json5Value::Array &Json5Value::toArray() const
{
    // A static object, so that the returned reference stays valid when there is no array to refer
    // to.
    static const Array empty;
    const auto *a = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return a ? **a : empty;
}

const Json5Value::Object &Json5Value::toObject() const
{
    static const Object empty;
    const auto *o = std::get_if<std::shared_ptr<const Object>>(&m_value);
    return o ? **o : empty;
}

// The result points into the shared members and is valid while this value or a copy of it still
// holds them.
const Json5Value *Json5Value::find(const QString &key) const
{
    const Object &members = toObject();
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

QString Json5Value::toCanonicalJson() const
{
    QString out;
    appendCanonical(out, *this);
    return out;
}

bool operator==(const Json5Value &a, const Json5Value &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json5Value::Type::Null: return true;
    case Json5Value::Type::Bool: return a.toBool() == b.toBool();
    case Json5Value::Type::Integer: return a.toInteger() == b.toInteger();
    case Json5Value::Type::Double: return sameDouble(a.toDouble(), b.toDouble());
    case Json5Value::Type::String: return a.toString() == b.toString();
    case Json5Value::Type::Array: return a.toArray() == b.toArray();
    // Members are compared pairwise in stored order, so {"a":1,"b":2} and {"b":2,"a":1} are
    // different.
    case Json5Value::Type::Object: return a.toObject() == b.toObject();
    }
    return false;
}

QString Json5Error::description() const
{
    // The three strings are put in by one arg() call, so a "%2" inside message would not be taken
    // for a placeholder.
    return QStringLiteral("JSON5: %1 at line %2, column %3.")
        .arg(message, QString::number(line), QString::number(column));
}

Json5Result parseJson5(const QString &text)
{
    return Json5Parser(text).parse();
}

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
        // Bytes 0x80 to 0xBF cannot lead a sequence, 0xC0 and 0xC1 could only start overlong
        // forms, and anything above 0xF4 would exceed U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return i;
        // A sequence cut off by the end of the data is reported at its lead byte; this test also
        // keeps the reads below inside the array.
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

// The text, or where it stops being UTF-8, reported the way the reader
// reports its own errors.
std::variant<QString, Json5Error> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const qsizetype bad = firstInvalidUtf8Byte(bytes);
    if (bad < 0)
        return QString(decoder.decode(bytes));

    const auto [line, column] = endPosition(decoder.decode(QByteArrayView(bytes).first(bad)));
    // The cast keeps the byte from turning negative. A byte reported here is at least 0x80, so it
    // has two hex digits without padding.
    const QString byte = QString::number(uchar(bytes.at(bad)), 16).toUpper();
    return Json5Error{QStringLiteral("invalid UTF-8 byte 0x%1").arg(byte), line, column};
}

} // namespace

Json5Result parseJson5Utf8(const QByteArray &bytes)
{
    // The whole input is checked before parsing starts, so a bad byte near the end is reported
    // even when a syntax error stands before it.
    std::variant<QString, Json5Error> text = decodeUtf8(bytes);
    if (auto *error = std::get_if<Json5Error>(&text))
        return {std::nullopt, *error};
    return parseJson5(std::get<QString>(text));
}

} // namespace ruvo
