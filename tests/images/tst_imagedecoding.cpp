#include "images/ImageDecoding.h"

#include <QTest>

using namespace ruvo;

class TestImageDecoding : public QObject {
    Q_OBJECT

private slots:
    void drawsFaithfully_data();
    void drawsFaithfully();
};

void TestImageDecoding::drawsFaithfully_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("faithful");

    const QByteArray open = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">";
    QTest::newRow("plain drawing") << open + "<rect width=\"8\" height=\"8\"/></svg>" << true;
    QTest::newRow("mask") << open + "<mask id=\"m\"/><rect mask=\"url(#m)\"/></svg>" << false;
    QTest::newRow("filter in defs") << open + "<defs>\n  <filter id=\"f\"><feGaussianBlur/></filter></defs></svg>" << false;
    QTest::newRow("prefixed names") << QByteArray("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"><s:mask id=\"m\"/></s:svg>")
                                    << false;
    QTest::newRow("upper case") << QByteArray("<SVG><MASK id=\"m\"/></SVG>") << false;
    // Only the elements count: an attribute or a word in text does not.
    QTest::newRow("word in text") << open + "<text>mask filter</text></svg>" << true;
    QTest::newRow("not a drawing") << QByteArray("\x89PNG\r\n\x1a\n<mask>") << true;
}

void TestImageDecoding::drawsFaithfully()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, faithful);
    QCOMPARE(ruvo::drawsFaithfully(bytes), faithful);
}

QTEST_MAIN(TestImageDecoding)
#include "tst_imagedecoding.moc"
