/*
 * Reads one JSON5 document by recursive descent over UTF-16 units, with m_pos as the one cursor
 * that the methods move forward. parse() skips space and comments and calls parseValue(), which
 * picks a method by the first unit; arrays and objects call back into it with a depth that grows
 * by one per level. On failure fail() stores a message and an offset, and the callers return at
 * once, so the first error found is the one reported. Numbers are gathered in an ASCII buffer
 * before they are converted.
 */
#include "platform/Json5Parser.h"

#include <QChar>
#include <QHash>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace ruvo {

namespace {

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The -1 for anything that is no hex digit is what readHex() and parseNumber() stop on.
int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Ends "//" comments and counts lines for errors. parseString() has a narrower test of its own,
// since two of these characters may stand in a string.
bool isLineTerminator(char16_t c)
{
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

bool isSpace(char16_t c)
{
    switch (c) {
    case '\t': case '\n': case 0x0b: case '\f': case '\r': case ' ':
    case 0xa0: case 0x2028: case 0x2029: case 0xfeff:
        return true;
    default:
        // Catches the remaining Unicode spaces, such as U+3000. U+FEFF has to be listed above
        // because its category is a format character, not a space.
        return c > 0x7f && QChar::category(char32_t(c)) == QChar::Separator_Space;
    }
}

bool isIdentifierStart(char32_t c)
{
    // ASCII is settled without the category lookup, which would turn down "$" and "_".
    if (c < 0x80)
        return c == '$' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier: case QChar::Letter_Other: case QChar::Number_Letter:
        return true;
    default:
        return false;
    }
}

bool isIdentifierPart(char32_t c)
{
    if (isIdentifierStart(c) || isDigit(int(c)))
        return true;
    if (c < 0x80)
        return false;
    if (c == 0x200c || c == 0x200d) // ZWNJ and ZWJ
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

using AsciiNumber = QVarLengthArray<char, 64>;

// from_chars leaves the value alone when it is out of range; JavaScript
// (and so every other JSON5 reader) gives ±Infinity or ±0 there. Which one
// follows from where the first significant digit sits.
double outOfRangeDecimal(const AsciiNumber &text)
{
    // Expects the text as parseNumber() builds it: an optional minus, digits with at most one
    // point, then perhaps "e" with an optional sign and digits.
    const char *p = text.begin();
    const char *end = text.end();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    qint64 order = 0; // the first significant digit sits at 10^(order - 1)
    bool seenSignificant = false;
    bool afterPoint = false;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenSignificant && *p == '0') {
            // Each zero between the point and the first significant digit moves that digit down
            // one place: 0.001 ends with order -2, which means 10^-3.
            if (afterPoint)
                --order;
        } else {
            seenSignificant = true;
            if (!afterPoint)
                ++order;
        }
    }
    if (p != end) {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        // Held at 2^40 so that an exponent of any length cannot overflow: ten times the cap is
        // about 1.1e13, far inside qint64.
        qint64 exponent = 0;
        for (; p != end; ++p)
            exponent = std::min<qint64>(exponent * 10 + (*p - '0'), qint64(1) << 40);
        order += negativeExponent ? -exponent : exponent;
    }
    // The number is known to be out of range, so the sign of order is enough to tell the side:
    // 1e400 has order 401 and gives infinity, 0.001e-400 has order -402 and gives zero.
    const double magnitude = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

Json5Value decimalValue(const AsciiNumber &text, bool integral)
{
    const bool negative = text.front() == '-';
    if (integral) {
        qint64 i = 0;
        const auto [end, error] = std::from_chars(text.begin(), text.end(), i);
        // Digits beyond qint64 fail here and fall through to the double conversion:
        // 9223372036854775807 is an Integer, 9223372036854775808 a Double.
        if (error == std::errc() && end == text.end()) {
            // -0 cannot be an integer without losing its sign.
            if (i == 0 && negative)
                return Json5Value::number(-0.0);
            return Json5Value::integer(i);
        }
    }
    double d = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), d);
    if (error == std::errc::result_out_of_range)
        d = outOfRangeDecimal(text);
    return Json5Value::number(d);
}

// text holds the hexadecimal digits alone, without sign or "0x".
Json5Value hexadecimalValue(const AsciiNumber &text, bool negative)
{
    quint64 magnitude = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), magnitude, 16);
    if (error == std::errc() && end == text.end()) {
        constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
        if (magnitude == 0 && negative)
            return Json5Value::number(-0.0);
        if (!negative && magnitude <= largest)
            return Json5Value::integer(qint64(magnitude));
        // For -0x8000000000000000 the magnitude is largest + 1. The subtraction is done unsigned,
        // where it wraps instead of overflowing.
        if (negative && magnitude <= largest + 1)
            return Json5Value::integer(qint64(0 - magnitude)); // two's complement reaches qint64's minimum
    }
    // Reached when the value does not fit in qint64, such as 0xffffffffffffffff. The hex format
    // expects no "0x" prefix, which is why the digits come without one.
    double d = 0;
    const auto [hexEnd, hexError] = std::from_chars(text.begin(), text.end(), d, std::chars_format::hex);
    // Digits without a fraction or exponent cannot be too small, so out of range can just mean too
    // large here. The sign is put on afterwards.
    if (hexError == std::errc::result_out_of_range)
        d = std::numeric_limits<double>::infinity();
    return Json5Value::number(negative ? -d : d);
}

void addMember(Json5Value::Object &members, QHash<QString, qsizetype> &index, QString key, Json5Value value)
{
    // Small objects are searched directly; past this size a hash keeps
    // repeated-key detection from turning quadratic.
    constexpr qsizetype indexFrom = 16;
    if (qsizetype(members.size()) < indexFrom) {
        for (auto &member : members) {
            if (member.first == key) {
                member.second = std::move(value);
                return;
            }
        }
        members.emplace_back(std::move(key), std::move(value));
        // The sixteenth member fills the index once with positions 0 to 15. Until then it is empty
        // and must not be consulted; from then on each new key goes into both containers. Members
        // are not removed or reordered, so the positions stay right.
        if (qsizetype(members.size()) == indexFrom)
            for (qsizetype i = 0; i < indexFrom; ++i)
                index.insert(members[i].first, i);
        return;
    }
    const auto found = index.constFind(key);
    if (found != index.constEnd()) {
        members[*found].second = std::move(value);
        return;
    }
    // The key is copied into the index before the next line moves it away, and the size before
    // growth is the position the member will get.
    index.insert(key, qsizetype(members.size()));
    members.emplace_back(std::move(key), std::move(value));
}

} // namespace

// Keeps a pointer to the text without copying it, so the text must outlive the parser. The values
// it returns own their strings.
Json5Parser::Json5Parser(QStringView text)
    : m_data(text.utf16())
    , m_size(text.size())
{
}

Json5Result Json5Parser::parse()
{
    std::optional<Json5Value> value;
    if (skipSpaceAndComments()) {
        value = parseValue(0);
        // Anything left after the value is an error: "1 2" fails at the 2. The value is still set
        // in that case, which is why success below also needs an empty message.
        if (value && skipSpaceAndComments() && m_pos < m_size)
            failUnexpected(m_pos);
    }
    if (value && m_errorMessage.isEmpty())
        return {std::move(value), {}};

    // Positions are only needed for the error, so lines are counted here
    // rather than tracked while reading.
    Json5Error error{m_errorMessage, 1, 1};
    for (qsizetype i = 0; i < m_errorAt; ++i) {
        const char16_t c = m_data[i];
        if (c == '\r' && i + 1 < m_size && m_data[i + 1] == '\n' && i + 1 < m_errorAt)
            continue; // CRLF: its LF ends the line
        if (isLineTerminator(c)) {
            ++error.line;
            error.column = 1;
        } else {
            ++error.column;
        }
    }
    return {std::nullopt, error};
}

// The caller must make sure that at is inside the text. A surrogate without its partner is
// returned as it is, with one unit, so a loop that advances by units gets past it.
char32_t Json5Parser::codePointAt(qsizetype at, int *units) const
{
    const char16_t c = m_data[at];
    if (QChar::isHighSurrogate(c) && at + 1 < m_size && QChar::isLowSurrogate(m_data[at + 1])) {
        *units = 2;
        return QChar::surrogateToUcs4(c, m_data[at + 1]);
    }
    *units = 1;
    return c;
}

// Returns false so that callers can fail and return in one statement. A second call would replace
// the first message, so nothing may go on parsing after it.
bool Json5Parser::fail(qsizetype at, QString message)
{
    m_errorAt = at;
    m_errorMessage = std::move(message);
    return false;
}

std::optional<QString> Json5Parser::invisibleCharacter(qsizetype at) const
{
    if (isLineTerminator(m_data[at]))
        return QStringLiteral("a line break");
    if (m_data[at] == ' ')
        return QStringLiteral("a space");
    int units = 1;
    const char32_t c = codePointAt(at, &units);
    // No-break and other wide spaces count as printable, so the category is tested too. A tab
    // becomes "U+0009" and a lone surrogate is shown by its number.
    if (QChar::isPrint(c) && QChar::category(c) != QChar::Separator_Space)
        return std::nullopt;
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

bool Json5Parser::failUnexpected(qsizetype at)
{
    if (at >= m_size)
        return fail(m_size, QStringLiteral("unexpected end of input"));
    // Line breaks and spaces are handled before invisibleCharacter(), whose phrases "a line break"
    // and "a space" are worded for the escape message in parseIdentifier().
    if (isLineTerminator(m_data[at]))
        return fail(at, QStringLiteral("unexpected line break"));
    if (m_data[at] == ' ')
        return fail(at, QStringLiteral("unexpected space"));
    if (const std::optional<QString> unseen = invisibleCharacter(at))
        return fail(at, QStringLiteral("unexpected character %1").arg(*unseen));
    int units = 1;
    const char32_t c = codePointAt(at, &units);
    return fail(at, QStringLiteral("unexpected character ‘%1’").arg(QString::fromUcs4(&c, 1)));
}

bool Json5Parser::skipSpaceAndComments()
{
    while (m_pos < m_size) {
        const char16_t c = m_data[m_pos];
        if (isSpace(c)) {
            ++m_pos;
        } else if (c == '/' && peek(1) == '/') {
            m_pos += 2;
            // Stops in front of the line end, which the next round of the outer loop skips as
            // white space. A comment may also run to the end of the input.
            while (m_pos < m_size && !isLineTerminator(m_data[m_pos]))
                ++m_pos;
        } else if (c == '/' && peek(1) == '*') {
            // Kept so that an unterminated comment is reported where it opens, not at the end of
            // the input.
            const qsizetype start = m_pos;
            m_pos += 2;
            while (!(peek() == '*' && peek(1) == '/')) {
                if (m_pos >= m_size)
                    return fail(start, QStringLiteral("unterminated comment"));
                ++m_pos;
            }
            m_pos += 2;
        } else {
            // A single "/" ends up here as well and is left for the caller to reject.
            break;
        }
    }
    return true;
}

// depth is the number of arrays and objects around this value, 0 at the top. The caller must
// already have skipped space and comments.
std::optional<Json5Value> Json5Parser::parseValue(int depth)
{
    switch (peek()) {
    case '{': return parseObject(depth + 1);
    case '[': return parseArray(depth + 1);
    case '"': case '\'':
        if (std::optional<QString> s = parseString())
            return Json5Value::string(std::move(*s));
        return std::nullopt;
    case 't':
        if (expectWord(QLatin1String("true")))
            return Json5Value::boolean(true);
        return std::nullopt;
    case 'f':
        if (expectWord(QLatin1String("false")))
            return Json5Value::boolean(false);
        return std::nullopt;
    case 'n':
        if (expectWord(QLatin1String("null")))
            return Json5Value();
        return std::nullopt;
    // Infinity and NaN are left to parseNumber() because a sign may precede them.
    case '+': case '-': case '.': case 'I': case 'N':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return parseNumber();
    default:
        failUnexpected(m_pos);
        return std::nullopt;
    }
}

std::optional<Json5Value> Json5Parser::parseArray(int depth)
{
    // The outermost array has depth 1, so 512 levels pass and the 513th fails at its opening
    // bracket, before any further recursion.
    if (depth > json5MaxDepth) {
        fail(m_pos, QStringLiteral("nesting deeper than %1 levels").arg(json5MaxDepth));
        return std::nullopt;
    }
    ++m_pos; // [
    Json5Value::Array items;
    if (!skipSpaceAndComments())
        return std::nullopt;
    if (peek() == ']') {
        ++m_pos;
        return Json5Value::array(std::move(items));
    }
    for (;;) {
        std::optional<Json5Value> item = parseValue(depth);
        if (!item)
            return std::nullopt;
        items.push_back(std::move(*item));
        if (!skipSpaceAndComments())
            return std::nullopt;
        // After a comma the closing bracket is accepted below, so [1,] has one item. [,] fails,
        // because parseValue() meets the comma where an item should start.
        if (peek() == ',') {
            ++m_pos;
            if (!skipSpaceAndComments())
                return std::nullopt;
        } else if (peek() != ']') {
            failUnexpected(m_pos);
            return std::nullopt;
        }
        if (peek() == ']') {
            ++m_pos;
            return Json5Value::array(std::move(items));
        }
    }
}

std::optional<Json5Value> Json5Parser::parseObject(int depth)
{
    if (depth > json5MaxDepth) {
        fail(m_pos, QStringLiteral("nesting deeper than %1 levels").arg(json5MaxDepth));
        return std::nullopt;
    }
    ++m_pos; // {
    Json5Value::Object members;
    // Belongs to this object alone; addMember() leaves it empty while the object is small.
    QHash<QString, qsizetype> index;
    if (!skipSpaceAndComments())
        return std::nullopt;
    if (peek() == '}') {
        ++m_pos;
        return Json5Value::object(std::move(members));
    }
    for (;;) {
        // An unquoted key is not checked against reserved words, so {null: 1} is accepted. A
        // character that can start no key is reported by parseIdentifier().
        std::optional<QString> key = peek() == '"' || peek() == '\'' ? parseString() : parseIdentifier();
        if (!key || !skipSpaceAndComments())
            return std::nullopt;
        if (peek() != ':') {
            failUnexpected(m_pos);
            return std::nullopt;
        }
        ++m_pos;
        if (!skipSpaceAndComments())
            return std::nullopt;
        std::optional<Json5Value> value = parseValue(depth);
        if (!value)
            return std::nullopt;
        addMember(members, index, std::move(*key), std::move(*value));
        if (!skipSpaceAndComments())
            return std::nullopt;
        // A trailing comma works as in parseArray(): {a: 1,} has one member, while {,} fails where
        // the first key is expected.
        if (peek() == ',') {
            ++m_pos;
            if (!skipSpaceAndComments())
                return std::nullopt;
        } else if (peek() != '}') {
            failUnexpected(m_pos);
            return std::nullopt;
        }
        if (peek() == '}') {
            ++m_pos;
            return Json5Value::object(std::move(members));
        }
    }
}

// Starts on the opening quote and ends just past the matching one. The other kind of quote is
// ordinary text, so 'say "hi"' needs no escapes.
std::optional<QString> Json5Parser::parseString()
{
    const char16_t quote = m_data[m_pos];
    ++m_pos;
    QString out;
    // Plain text is copied in runs between escapes rather than unit by unit. For "ab\tcd" the runs
    // are "ab" and "cd", with the tab added in between by appendEscape().
    qsizetype runStart = m_pos;
    for (;;) {
        if (m_pos >= m_size) {
            fail(m_pos, QStringLiteral("unterminated string"));
            return std::nullopt;
        }
        const char16_t c = m_data[m_pos];
        if (c == quote || c == '\\') {
            const QStringView run(m_data + runStart, m_pos - runStart);
            if (c == quote) {
                ++m_pos;
                // out can also be empty after an escaped line break. The run then begins behind
                // that break, so returning it alone is still right.
                if (out.isEmpty())
                    return run.toString(); // the common case: one exact allocation
                return out.append(run);
            }
            // The text before the backslash has to go in first, since appendEscape() adds to the
            // end of out.
            out.append(run);
            if (!appendEscape(out))
                return std::nullopt;
            runStart = m_pos;
        } else if (c == '\n' || c == '\r') {
            // U+2028 and U+2029 may stand in a string; LF and CR may not.
            fail(m_pos, QStringLiteral("unterminated string"));
            return std::nullopt;
        } else {
            ++m_pos;
        }
    }
}

bool Json5Parser::appendEscape(QString &out)
{
    // Invalid escapes are reported at the backslash, so its offset is saved before the cursor
    // moves on.
    const qsizetype at = m_pos;
    ++m_pos; // backslash
    if (m_pos >= m_size)
        return fail(m_pos, QStringLiteral("unterminated string"));
    const char16_t c = m_data[m_pos];
    ++m_pos;
    const auto invalid = [&] {
        return fail(at, QStringLiteral("invalid escape ‘\\%1’").arg(QChar(c)));
    };
    switch (c) {
    case 'b': out += QChar(u'\b'); return true;
    case 'f': out += QChar(u'\f'); return true;
    case 'n': out += QChar(u'\n'); return true;
    case 'r': out += QChar(u'\r'); return true;
    case 't': out += QChar(u'\t'); return true;
    case 'v': out += QChar(u'\v'); return true;
    case '0':
        // \0 followed by a digit would be an octal escape, which JSON5 leaves out.
        if (isDigit(peek()))
            return invalid();
        out += QChar(u'\0');
        return true;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return invalid();
    case 'x':
    case 'u': {
        // When hex digits are missing, the message shows just the backslash and the letter: "\x4"
        // is reported as ‘\x’.
        const std::optional<char16_t> unit = readHex(c == 'x' ? 2 : 4);
        if (!unit)
            return invalid();
        // Surrogates pass through one unit at a time: two escapes form a
        // pair, and a lone one is kept as JavaScript keeps it.
        out += QChar(*unit);
        return true;
    }
    // CRLF counts as one escaped line break. If the LF were left behind, parseString() would take
    // it for the end of an unterminated string.
    case '\r':
        if (peek() == '\n')
            ++m_pos;
        return true;
    case '\n': case 0x2028: case 0x2029:
        return true; // a line continuation adds nothing
    default:
        out += QChar(c); // any other escaped character stands for itself
        return true;
    }
}

// Looks at all the digits before moving, so m_pos is unchanged on failure. It stores no message;
// the caller must call fail() itself. Four digits at most fit in the result: "00e9" gives 233.
std::optional<char16_t> Json5Parser::readHex(int digits)
{
    char16_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigitValue(peek(i));
        if (digit < 0)
            return std::nullopt;
        value = char16_t(value * 16 + digit);
    }
    m_pos += digits;
    return value;
}

std::optional<QString> Json5Parser::parseIdentifier()
{
    QString name; // holds what precedes the last escape
    qsizetype runStart = m_pos;
    // True until the first character has been accepted, which decides whether the start rule or
    // the looser part rule applies.
    const auto isEmpty = [&] { return name.isEmpty() && m_pos == runStart; };
    for (;;) {
        const qsizetype at = m_pos;
        if (peek() == '\\') {
            // Has to be taken before m_pos moves, because isEmpty() compares m_pos with runStart.
            const bool first = isEmpty();
            name.append(QStringView(m_data + runStart, m_pos - runStart));
            std::optional<char16_t> unit;
            if (peek(1) == 'u') {
                m_pos += 2;
                unit = readHex(4);
            }
            if (!unit || !(first ? isIdentifierStart(*unit) : isIdentifierPart(*unit))) {
                // What follows the backslash is shown inside the quotes only
                // when it can be seen; a line break there would break the message.
                if (!unit && at + 1 < m_size && m_data[at + 1] != u'u') {
                    if (const std::optional<QString> unseen = invisibleCharacter(at + 1)) {
                        fail(at, QStringLiteral("invalid escape ‘\\’ before %1").arg(*unseen));
                        return std::nullopt;
                    }
                }
                // A complete escape that names a forbidden character is shown with all six units;
                // otherwise the backslash and the unit after it are shown, if there is one.
                const qsizetype shownEnd = unit ? m_pos : std::min(at + 2, m_size);
                fail(at, QStringLiteral("invalid escape ‘%1’").arg(QStringView(m_data + at, shownEnd - at)));
                return std::nullopt;
            }
            name += QChar(*unit);
            runStart = m_pos;
            continue;
        }
        if (m_pos >= m_size)
            break;
        int units = 1;
        // Read as a whole code point, so that a letter beyond U+FFFF is judged by its own category
        // and not by its surrogates.
        const char32_t c = codePointAt(m_pos, &units);
        if (!(isEmpty() ? isIdentifierStart(c) : isIdentifierPart(c)))
            break;
        m_pos += units;
    }
    if (isEmpty()) {
        failUnexpected(m_pos);
        return std::nullopt;
    }
    const QStringView run(m_data + runStart, m_pos - runStart);
    if (name.isEmpty())
        return run.toString();
    return name.append(run);
}

// Fails at the first unit that differs: "trve" is reported at the v. What follows the word is not
// examined, so "nullx" passes here and the caller rejects the x.
bool Json5Parser::expectWord(QLatin1String word)
{
    for (char c : word) {
        if (peek() != c)
            return failUnexpected(m_pos);
        ++m_pos;
    }
    return true;
}

std::optional<Json5Value> Json5Parser::parseNumber()
{
    const bool negative = peek() == '-';
    if (peek() == '+' || peek() == '-')
        ++m_pos;
    const double sign = negative ? -1.0 : 1.0;
    if (peek() == 'I') {
        if (!expectWord(QLatin1String("Infinity")))
            return std::nullopt;
        return Json5Value::number(sign * std::numeric_limits<double>::infinity());
    }
    if (peek() == 'N') {
        if (!expectWord(QLatin1String("NaN")))
            return std::nullopt;
        // The sign is dropped, so -NaN and NaN give the same value.
        return Json5Value::number(std::numeric_limits<double>::quiet_NaN());
    }

    AsciiNumber text;
    const auto takeDigits = [&](bool hexadecimal) {
        while (hexadecimal ? hexDigitValue(peek()) >= 0 : isDigit(peek()))
            text.append(char(m_data[m_pos++]));
    };

    // Tested before the plain zero below, which would end the number at 0 and leave the x to be
    // rejected.
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
        m_pos += 2;
        takeDigits(true);
        // "0x" without a digit fails at the unit where the first digit should stand.
        if (text.isEmpty()) {
            failUnexpected(m_pos);
            return std::nullopt;
        }
        return hexadecimalValue(text, negative);
    }

    // from_chars accepts a leading minus but no plus, so a plus is consumed above without being
    // copied.
    if (negative)
        text.append('-');
    if (peek() == '0') {
        // Rejects 01 and 00, while 0.5 and 0e1 pass because the unit after the zero is no digit.
        if (isDigit(peek(1))) {
            fail(m_pos, QStringLiteral("leading zero in number"));
            return std::nullopt;
        }
        text.append('0');
        ++m_pos;
    } else if (isDigit(peek())) {
        takeDigits(false);
    } else if (!(peek() == '.' && isDigit(peek(1)))) {
        // A point needs a digit on at least one side.
        failUnexpected(m_pos);
        return std::nullopt;
    }
    // Stays true for digits alone. A point or an exponent makes the value a Double even when it is
    // whole, as in 1.0 or 1e3.
    bool integral = true;
    if (peek() == '.') {
        integral = false;
        text.append('.');
        ++m_pos;
        // May take nothing: "5." is valid because the digit check above has already been met.
        takeDigits(false);
    }
    if (peek() == 'e' || peek() == 'E') {
        integral = false;
        text.append('e');
        ++m_pos;
        if (peek() == '+' || peek() == '-')
            text.append(char(m_data[m_pos++]));
        // An exponent needs at least one digit, so "1e+" fails here. outOfRangeDecimal() counts on
        // this when it reads past the "e".
        if (!isDigit(peek())) {
            failUnexpected(m_pos);
            return std::nullopt;
        }
        takeDigits(false);
    }
    // The number ends at the first unit that cannot belong to it; in "12ab" the a is left for the
    // caller to report.
    return decimalValue(text, integral);
}

} // namespace ruvo
