#pragma once

#include "platform/Json5.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace ruvo {

// One pass of recursive descent over the UTF-16 text; the first error stops
// it. Used through parseJson5().
class Json5Parser {
public:
    explicit Json5Parser(QStringView text);
    Json5Result parse();

private:
    static constexpr int End = -1; // what peek() gives past the last unit

    int peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_size ? int(m_data[m_pos + ahead]) : End;
    }
    char32_t codePointAt(qsizetype at, int *units) const;

    bool skipSpaceAndComments();
    std::optional<Json5Value> parseValue(int depth);
    std::optional<Json5Value> parseArray(int depth);
    std::optional<Json5Value> parseObject(int depth);
    std::optional<QString> parseString();
    bool appendEscape(QString &out);
    std::optional<QString> parseIdentifier();
    std::optional<Json5Value> parseNumber();
    bool expectWord(QLatin1String word);
    std::optional<char16_t> readHex(int digits);

    // How a message names the character at `at` when it cannot be shown in
    // quotes: "a line break", "a space" or "U+0009"; none when it can.
    std::optional<QString> invisibleCharacter(qsizetype at) const;
    bool fail(qsizetype at, QString message);
    bool failUnexpected(qsizetype at);

    const char16_t *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    qsizetype m_errorAt = 0;
    QString m_errorMessage;
};

} // namespace ruvo
