#include "images/ImageDecoding.h"

#include <QTest>

using namespace ruvo;

class TestImageDecoding : public QObject {
    Q_OBJECT

private slots:
    void drawsFaithfully_data();
    void drawsFaithfully();
    void frameLargerThanItsHeader_data();
    void frameLargerThanItsHeader();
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

void TestImageDecoding::frameLargerThanItsHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<QSize>("pixels");

    // GIFs whose screen is small and whose one frame is far larger: the
    // header's size is what the reader was asked for and what the limits saw.
    const QByteArray wideFrame = QByteArray::fromHex(
        "47494638396101478100800000ff800000000021f90401000000002c470100800000ff010200000298003b");
    const QByteArray tallFrame = QByteArray::fromHex(
        "4749463839610104015000002d2c6100000098020200000000000000005b0100ffffff3b");
    QTest::newRow("wide frame, kept at the header's size") << wideFrame << ImageLoadLimits().maxDecodedPixels << QSize(327, 129);
    QTest::newRow("tall frame, kept at the header's size") << tallFrame << ImageLoadLimits().maxDecodedPixels << QSize(1025, 2);
    QTest::newRow("tall frame beyond the pixel limit") << tallFrame << (qint64(1) << 20) << QSize();
}

void TestImageDecoding::frameLargerThanItsHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxPixels);
    QFETCH(QSize, pixels);
    ImageLoadLimits limits;
    limits.maxDecodedPixels = maxPixels;
    const std::optional<MarkdownImage> image = decodeImage(bytes, limits);
    QCOMPARE(image.has_value(), pixels.isValid());
    if (image) {
        QCOMPARE(image->image.size(), pixels);
        QCOMPARE(image->pointSize, QSizeF(pixels));
    }
}

QTEST_MAIN(TestImageDecoding)
#include "tst_imagedecoding.moc"
