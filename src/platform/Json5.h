#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace ruvo {

// A JSON5 value. Integers and floating-point numbers stay apart from each
// other and from booleans; object members keep their order in the file.
//
// Numbers: a literal without fraction or exponent that fits in qint64 is an
// Integer (hexadecimal too); everything else is a Double: 1.0, 1e3,
// Infinity, NaN, integers beyond qint64, and negative zero (-0, -0x0), which
// an integer cannot carry.
class Json5Value {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    using Array = std::vector<Json5Value>;
    using Member = std::pair<QString, Json5Value>;
    // File order. The parser keeps one member per key: a repeated key keeps
    // its last value at the position where the key first appeared.
    using Object = std::vector<Member>;

    Json5Value() = default; // null
    static Json5Value boolean(bool b);
    static Json5Value integer(qint64 i);
    static Json5Value number(double d);
    static Json5Value string(QString s);
    static Json5Value array(Array items);
    static Json5Value object(Object members);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    bool toBool() const;          // false unless Bool
    qint64 toInteger() const;     // 0 unless Integer
    double toDouble() const;      // Integer or Double as double; 0 otherwise
    QString toString() const;     // empty unless String
    const Array &toArray() const; // empty unless Array
    const Object &toObject() const;

    // The member's value, or nullptr when the object has no such key (or this
    // is no object). In an object built by hand with a repeated key, the last
    // one counts, as it would in a file.
    const Json5Value *find(const QString &key) const;

    // Canonical JSON text (for tests and messages): no spaces, keys in order.
    // Doubles are written as ECMAScript writes numbers (shortest round-trip
    // digits; exponent form below 1e-6 and from 1e21), -0, NaN and the
    // infinities as {"$num":"-0"}, {"$num":"NaN"}, {"$num":"Infinity"},
    // {"$num":"-Infinity"}; Integers with all their digits. Strings are ASCII
    // with \" \\ \b \f \n \r \t and \uXXXX (lowercase) for every other UTF-16
    // unit outside 0x20-0x7E. A key starting with "$" gets one more "$" in
    // front, so no real object reads like a {"$num":…} tag.
    QString toCanonicalJson() const;

    // Same type and same content. Doubles compare as identical values: NaN
    // equals NaN, -0 differs from 0; Integer 1 differs from Double 1.0.
    friend bool operator==(const Json5Value &, const Json5Value &);

private:
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const Array>,
                 std::shared_ptr<const Object>>
        m_value;
};

// Arrays and objects nested deeper than this are rejected, so that a hostile
// or broken file cannot exhaust the stack.
inline constexpr int json5MaxDepth = 512;

// Messages are lower-case phrases that name what is wrong:
//   "unexpected character ‘x’" (invisible characters as "U+0009"),
//   "unexpected line break", "unexpected space",
//   "unexpected end of input", "unterminated string" (at the line break or
//   end where the closing quote is missing), "unterminated comment" (at its
//   "/*"), "invalid escape ‘\1’" (or "invalid escape ‘\’ before a line
//   break" when what follows cannot be shown), "leading zero in number",
//   "nesting deeper than 512 levels".
struct Json5Error {
    QString message; // what is wrong, e.g. "unexpected character ‘}’"
    int line = 0;    // 1-based; LF, CR, CRLF, U+2028 and U+2029 end a line
    int column = 0;  // 1-based, in UTF-16 units
    // "JSON5: {message} at line {line}, column {column}.", e.g.
    // "JSON5: unexpected character ‘}’ at line 3, column 5."
    QString description() const;
};

struct Json5Result {
    std::optional<Json5Value> value;
    Json5Error error; // meaningful only without a value
};

// Reads one complete JSON5 document (JSON5 1.0.0). A leading U+FEFF is
// white space like any other.
Json5Result parseJson5(const QString &text);
// The same for a file's bytes: they must be UTF-8 (a leading byte order mark
// is skipped); the first byte that is not is reported with its line and column.
Json5Result parseJson5Utf8(const QByteArray &bytes);

} // namespace ruvo
