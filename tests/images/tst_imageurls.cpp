#include "images/ImageURLs.h"

#include <QTest>

using ruvo::extractImageURLs;

namespace {

QStringList encoded(const QList<QUrl> &urls)
{
    QStringList strings;
    for (const QUrl &url : urls)
        strings.append(url.toString(QUrl::FullyEncoded));
    return strings;
}

// The folder of a saved document as the document reports it: no final slash.
const QUrl kDocs = QUrl::fromLocalFile(QStringLiteral("/docs"));

} // namespace

class TestImageURLs : public QObject {
    Q_OBJECT

private slots:
    void extract_data();
    void extract();
    void captureGroupsMarkAbsentGroups();
    void imageKeyIdentifiesOneImage_data();
    void imageKeyIdentifiesOneImage();
};

void TestImageURLs::extract_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no images") << QStringLiteral("# Title\n\n[a link](x.png)") << true << QStringList{};
    // A relative source lands inside the document's folder.
    QTest::newRow("inline relative")
        << QStringLiteral("![a](img.png)") << true << QStringList{"file:///docs/img.png"};
    // Two spellings of one file are fetched once.
    QTest::newRow("img.png and ./img.png")
        << QStringLiteral("![a](img.png) ![b](./img.png)") << true << QStringList{"file:///docs/img.png"};
    QTest::newRow("dot-dot segments") << QStringLiteral("![a](../up/x.png)") << true << QStringList{"file:///up/x.png"};
    // A bracketed destination ends at its closing bracket, blanks included.
    QTest::newRow("angle brackets and title")
        << QStringLiteral("![a](<pic.png> \"A caption\")") << true << QStringList{"file:///docs/pic.png"};
    QTest::newRow("blank inside angle brackets")
        << QStringLiteral("![](<my pic.png>)") << true << QStringList{"file:///docs/my%20pic.png"};
    QTest::newRow("reference in angle brackets")
        << QStringLiteral("![r]\n\n[r]: <my pic.png> \"T\"") << true << QStringList{"file:///docs/my%20pic.png"};
    // Raw HTML images are fetched with the Markdown ones.
    QTest::newRow("html img")
        << QStringLiteral("<p><IMG alt=\"x\" SRC=\"a b.png\"></p> <img src='web.png'/> <img src=u.png>\n\n![m](m.png)")
        << true
        << QStringList{"file:///docs/m.png", "file:///docs/a%20b.png", "file:///docs/web.png", "file:///docs/u.png"};
    QTest::newRow("surrounding line breaks trimmed")
        << QStringLiteral("![a](\n img.png \n)") << true << QStringList{"file:///docs/img.png"};
    QTest::newRow("blank destination dropped") << QStringLiteral("![a]( )") << true << QStringList{};
    QTest::newRow("web image kept as written")
        << QStringLiteral("![a](https://example.com/x.png?s=2)") << true << QStringList{"https://example.com/x.png?s=2"};
    // Characters a URL cannot hold are escaped instead of dropping the image.
    QTest::newRow("stray percent sign escaped")
        << QStringLiteral("![a](100%.png)") << true << QStringList{"file:///docs/100%25.png"};
    QTest::newRow("non-ASCII name escaped")
        << QStringLiteral("![a](bild-\u00fc.png)") << true << QStringList{"file:///docs/bild-%C3%BC.png"};
    // Without a folder relative sources resolve to nothing; absolute ones still count.
    QTest::newRow("untitled drops relative")
        << QStringLiteral("![a](pic.png) ![b](file:///tmp/abs.png)") << false << QStringList{"file:///tmp/abs.png"};
    // Labels compare in lower case; a shortcut reference uses the alternative text.
    QTest::newRow("shortcut reference Logo")
        << QStringLiteral("![Logo]\n\n[logo]: logo.png") << true << QStringList{"file:///docs/logo.png"};
    QTest::newRow("collapsed reference") << QStringLiteral("![Logo][]\n\n[logo]: logo.png") << true
                                         << QStringList{"file:///docs/logo.png"};
    QTest::newRow("full reference with title")
        << QStringLiteral("![alt][Ref]\n\n  [ref]:   https://e.com/r.png  'Title'\r\n") << true
        << QStringList{"https://e.com/r.png"};
    // Reference images come after every inline image, whatever the text order.
    QTest::newRow("references after inline images")
        << QStringLiteral("![r][ref] ![i](i.png)\n\n[ref]: r.png") << true
        << QStringList{"file:///docs/i.png", "file:///docs/r.png"};
    QTest::newRow("later definition wins")
        << QStringLiteral("[a]: one.png\n[a]: two.png\n\n![a]") << true << QStringList{"file:///docs/two.png"};
    QTest::newRow("undefined label ignored")
        << QStringLiteral("![a][missing]\n\n[other]: o.png") << true << QStringList{};
    QTest::newRow("definition split by a line separator")
        << QStringLiteral("![x]\u2028[x]: x.png") << true << QStringList{"file:///docs/x.png"};
    // An inline image whose alternative text names a definition also yields that definition.
    QTest::newRow("inline image alt matching a label")
        << QStringLiteral("![logo](a.png)\n\n[logo]: b.png") << true
        << QStringList{"file:///docs/a.png", "file:///docs/b.png"};
}

void TestImageURLs::extract()
{
    QFETCH(QString, markdown);
    QFETCH(bool, saved);
    QFETCH(QStringList, expected);
    QCOMPARE(encoded(extractImageURLs(markdown, saved ? std::optional<QUrl>(kDocs) : std::nullopt)), expected);
}

void TestImageURLs::captureGroupsMarkAbsentGroups()
{
    const QRegularExpression expression(QStringLiteral(R"(!\[([^\]]*)\](?:\[([^\]]*)\])?)"));
    QCOMPARE(ruvo::captureGroups(expression, QStringLiteral("![a][b] ![c] ![d][]")),
             (QStringList{QStringLiteral("a\u0001b"), QStringLiteral("c\u0001"), QStringLiteral("d\u0001")}));
}

void TestImageURLs::imageKeyIdentifiesOneImage_data()
{
    QTest::addColumn<QUrl>("a");
    QTest::addColumn<QUrl>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("dot segment") << QUrl(QStringLiteral("file:///d/./x.png")) << QUrl(QStringLiteral("file:///d/x.png")) << true;
    QTest::newRow("escaped and plain letters")
        << QUrl(QStringLiteral("file:///d/%C3%BC.png")) << QUrl(QStringLiteral("file:///d/\u00fc.png")) << true;
    QTest::newRow("case of the path counts")
        << QUrl(QStringLiteral("file:///d/X.png")) << QUrl(QStringLiteral("file:///d/x.png")) << false;
}

void TestImageURLs::imageKeyIdentifiesOneImage()
{
    QFETCH(QUrl, a);
    QFETCH(QUrl, b);
    QFETCH(bool, same);
    QCOMPARE(ruvo::imageKey(a) == ruvo::imageKey(b), same);
}

QTEST_GUILESS_MAIN(TestImageURLs)
#include "tst_imageurls.moc"
