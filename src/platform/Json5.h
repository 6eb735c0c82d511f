#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace ruvo {

// A JSON5 value. Integers and floating-point numbers stay apart from each
// other and from booleans; object members keep their order in the file.
class Json5Value {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    using Array = std::vector<Json5Value>;
    using Member = std::pair<QString, Json5Value>;
    using Object = std::vector<Member>; // file order; a repeated key keeps its last value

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

    // The member's value, or nullptr when the object has no such key (or this is no object).
    const Json5Value *find(const QString &key) const;

    // Canonical JSON text (for tests and messages): no spaces, keys in order.
    QString toCanonicalJson() const;

    friend bool operator==(const Json5Value &, const Json5Value &);

private:
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const Array>,
                 std::shared_ptr<const Object>>
        m_value;
};

struct Json5Error {
    QString message; // what is wrong, e.g. "unexpected character '}'"
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in UTF-16 units
    // "JSON5: {message} at line {line}, column {column}"
    QString description() const;
};

struct Json5Result {
    std::optional<Json5Value> value;
    Json5Error error; // meaningful only without a value
};

Json5Result parseJson5(const QString &text);

} // namespace ruvo
