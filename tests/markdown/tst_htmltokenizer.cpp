/*
 * Checks the HTML tokenizer and the entity decoder against tables of input and expected output.
 * For the tokenizer, the tokens are first flattened into short strings, so that rows stay readable
 * and a failed comparison shows the token that differs.
 */
#include "markdown/HtmlTokenizer.h"

#include <QTest>

using namespace ruvo;

Q_DECLARE_METATYPE(HtmlToken)

namespace {

// A token list written compactly: "T:text", "S:name", "E:name", "C", "D".
QStringList describe(const QList<HtmlToken> &tokens)
{
    QStringList out;
    for (const HtmlToken &token : tokens) {
        switch (token.kind) {
        case HtmlToken::Kind::Text:
            // Text is shown by its source, so the rows also prove that rejected markup comes
            // through unchanged.
            out << QStringLiteral("T:") + token.source;
            break;
        case HtmlToken::Kind::StartTag: {
            QStringList attributes;
            // An attribute without a value still gets its equals sign: "hidden" is listed as
            // "hidden=".
            for (auto it = token.attributes.cbegin(); it != token.attributes.cend(); ++it)
                attributes << it.key() + u'=' + it.value();
            // Sorting makes the expected string independent of the order in which the attributes
            // are stored or were written.
            attributes.sort();
            // The space appears only before attributes and the slash only on a self-closing tag:
            // "S:b", but "S:img width=80/".
            out << QStringLiteral("S:") + token.name + (attributes.isEmpty() ? QString() : u' ' + attributes.join(u' '))
                    + (token.selfClosing ? QStringLiteral("/") : QString());
            break;
        }
        case HtmlToken::Kind::EndTag:
            out << QStringLiteral("E:") + token.name;
            break;
        // Comments and declarations are reduced to their kind, so these tests say nothing about
        // the content they carry.
        case HtmlToken::Kind::Comment:
            out << QStringLiteral("C");
            break;
        case HtmlToken::Kind::Declaration:
            out << QStringLiteral("D");
            break;
        }
    }
    return out;
}

} // namespace

class TestHtmlTokenizer : public QObject {
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void entities_data();
    void entities();
};

void TestHtmlTokenizer::tokens_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("expected");

    // The end tag is written in upper case and expected in lower case, so names are normalised.
    QTest::newRow("tags around text") << QStringLiteral("<b>x</B>") << QStringList{"S:b", "T:x", "E:b"};
    // Attribute values keep a ">" inside quotes and have their entities decoded.
    QTest::newRow("quoted and unquoted attributes")
        << QStringLiteral("<img src=\"a>b.png\" alt='A &amp; B' width=80 hidden/>")
        << QStringList{"S:img alt=A & B hidden= src=a>b.png width=80/"};
    QTest::newRow("comment and declaration")
        << QStringLiteral("a<!-- <b> -->b<!DOCTYPE html>") << QStringList{"T:a", "C", "T:b", "D"};
    // What is not a well-formed tag stays text.
    QTest::newRow("lone angle bracket") << QStringLiteral("1 < 2 > 0") << QStringList{"T:1 < 2 > 0"};
    QTest::newRow("unterminated tag") << QStringLiteral("<a href=\"x") << QStringList{"T:<a href=\"x"};
    QTest::newRow("end tag with attribute") << QStringLiteral("</a x>") << QStringList{"T:</a x>"};
    // Unlike an unterminated tag, which falls back to text, an open comment swallows what follows
    // it.
    QTest::newRow("unclosed comment runs to the end") << QStringLiteral("x<!-- y") << QStringList{"T:x", "C"};
}

void TestHtmlTokenizer::tokens()
{
    QFETCH(QString, html);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(tokenizeHtml(html)), expected);
}

void TestHtmlTokenizer::entities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("named") << QStringLiteral("&lt;a&gt; &amp; &quot;") << QStringLiteral("<a> & \"");
    // Decimal 65 is hexadecimal 41, the letter A; 42 and 43 follow as B and C. The x that marks
    // hexadecimal is accepted in either case.
    QTest::newRow("numeric") << QStringLiteral("&#65;&#x42;&#X43;") << QStringLiteral("ABC");
    // Unknown names and impossible code points stay as written.
    QTest::newRow("unknown kept") << QStringLiteral("&bogus; &#xD800; &") << QStringLiteral("&bogus; &#xD800; &");
}

void TestHtmlTokenizer::entities()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(decodeHtmlEntities(text), expected);
}

QTEST_MAIN(TestHtmlTokenizer)
#include "tst_htmltokenizer.moc"
