#include "export/PageBreak.h"
#include "export/PageSlice.h"

#include <QPainter>
#include <QTest>

using ruvo::PageBreak;
using ruvo::PageSlice;

namespace ruvo {

char *toString(const PageBreak &pageBreak)
{
    return QTest::toString(QStringLiteral("(blank %1, cut %2)").arg(pageBreak.isBlank).arg(pageBreak.cutHeight));
}

char *toString(const PageSlice &slice)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(slice.top).arg(slice.height));
}

} // namespace ruvo

namespace {

// Rows that never repeat their neighbour, like lines of text: no band anywhere.
void stripe(QImage &image, int from, int to)
{
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, y % 2 ? QColor(Qt::black) : QColor(Qt::gray));
}

void fillRows(QImage &image, int from, int to, const QColor &color)
{
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, from, image.width(), to - from), color);
}

struct Band {
    int from;
    int to;
    QColor color = Qt::white;
};

// A 10 × 100 pixel page of striped rows with the given uniform bands; two
// pixels per point on a 50-point page, so a band needs 4 rows.
QImage page(const QList<Band> &bands, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(10, 100, format);
    stripe(image, 0, image.height());
    for (const Band &band : bands)
        fillRows(image, band.from, band.to, band.color);
    return image;
}

} // namespace

class TestPageBreak : public QObject {
    Q_OBJECT

private slots:
    void findPageBreak_data();
    void findPageBreak();
    void pageSlices_data();
    void pageSlices();
    void slicesFollowGapsInText();
};

void TestPageBreak::findPageBreak_data()
{
    QTest::addColumn<QImage>("bitmap");
    QTest::addColumn<PageBreak>("expected");

    QImage white(10, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    // One band down to the bottom row keeps the whole page.
    QTest::newRow("blank page") << white << PageBreak{true, 50};
    QTest::newRow("band at the bottom") << page({{60, 100}}) << PageBreak{false, 50};
    QTest::newRow("no band at all") << page({}) << PageBreak{false, 50};
    // The page ends at the band's lowest row.
    QTest::newRow("band in the middle") << page({{50, 60}}) << PageBreak{false, 29.5};
    QTest::newRow("the lowest of two bands") << page({{30, 40}, {70, 80}}) << PageBreak{false, 39.5};
    QTest::newRow("three rows are less than 2 points") << page({{50, 53}}) << PageBreak{false, 50};
    QTest::newRow("exactly 2 points") << page({{50, 54}}) << PageBreak{false, 26.5};
    QTest::newRow("uniform colour counts like white") << page({{50, 60, QColor(240, 240, 240)}}) << PageBreak{false, 29.5};
    // Every slice stays taller than a fifth of the page.
    QTest::newRow("band inside the top fifth ignored") << page({{5, 15}}) << PageBreak{false, 50};
    QTest::newRow("band reaching into the top fifth") << page({{15, 25}}) << PageBreak{false, 12};
    // Transparent pixels count as white: a transparent run joins a white one.
    QTest::newRow("transparent rows are white") << page({{50, 54, Qt::transparent}, {54, 56}}) << PageBreak{false, 27.5};
    QImage clear(10, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QTest::newRow("transparent page is blank") << clear << PageBreak{true, 50};
    QTest::newRow("opaque bitmap read in place") << page({{50, 60}}, QImage::Format_RGBX8888) << PageBreak{false, 29.5};
    QTest::newRow("one row") << QImage(10, 1, QImage::Format_RGB32) << PageBreak{false, 50};
    QTest::newRow("no pixels") << QImage() << PageBreak{false, 50};
}

void TestPageBreak::findPageBreak()
{
    QFETCH(QImage, bitmap);
    QFETCH(PageBreak, expected);
    QCOMPARE(ruvo::findPageBreak(bitmap, 50), expected);
}

namespace {

// A document drawn at 2 pixels per point: striped text except for white
// gaps; below its end the page is white.
class FakeDocument {
public:
    FakeDocument(qreal height, const QList<Band> &gapsInPoints)
        : m_image(10, int(height * 2), QImage::Format_RGB32)
    {
        stripe(m_image, 0, m_image.height());
        for (const Band &gap : gapsInPoints)
            fillRows(m_image, gap.from * 2, gap.to * 2, Qt::white);
    }

    std::optional<QImage> render(qreal top) const
    {
        QImage page(10, 1296, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, m_image, 0, int(top * 2), -1, -1);
        return page;
    }

private:
    QImage m_image;
};

} // namespace

void TestPageBreak::pageSlices_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("drawnHeight");
    QTest::addColumn<QList<Band>>("gaps");
    QTest::addColumn<bool>("renders");
    QTest::addColumn<QList<PageSlice>>("expected");

    // Anything that ends 16 points above the page's end fits on one full page.
    QTest::newRow("short document") << qreal(300) << qreal(300) << QList<Band>{} << true << QList<PageSlice>{{0, 648}};
    QTest::newRow("blank document") << qreal(648) << qreal(648) << QList<Band>{{0, 648}} << true << QList<PageSlice>{{0, 648}};
    // A band at the bottom keeps the full page; the page after the end is blank.
    QTest::newRow("exactly one page ending in white")
        << qreal(648) << qreal(648) << QList<Band>{{600, 648}} << true << QList<PageSlice>{{0, 648}};
    // Without bitmaps every page is full.
    QTest::newRow("nothing rendered") << qreal(1000) << qreal(1000) << QList<Band>{} << false
                                      << QList<PageSlice>{{0, 648}, {648, 648}};
    // The first page ends in its lowest gap, a point above the cut the
    // bitmap shows; the second is the last, full one.
    QTest::newRow("two pages cut at a gap") << qreal(1000) << qreal(1000) << QList<Band>{{400, 410}} << true
                                            << QList<PageSlice>{{0, 408.5}, {408.5, 648}};
    // A page that starts at the end but still shows something is kept.
    QTest::newRow("drawing below the reported end")
        << qreal(648) << qreal(1000) << QList<Band>{{640, 648}} << true << QList<PageSlice>{{0, 648}, {648, 648}};
}

void TestPageBreak::pageSlices()
{
    QFETCH(qreal, height);
    QFETCH(qreal, drawnHeight);
    QFETCH(QList<Band>, gaps);
    QFETCH(bool, renders);
    QFETCH(QList<PageSlice>, expected);
    const FakeDocument document(drawnHeight, gaps);
    const auto render = [&](qreal top) -> std::optional<QImage> {
        if (!renders)
            return std::nullopt;
        return document.render(top);
    };
    QCOMPARE(ruvo::pageSlices(render, height), expected);
}

void TestPageBreak::slicesFollowGapsInText()
{
    // Lines of 14 points with 4-point gaps, over five pages.
    QList<Band> gaps;
    for (int y = 14; y < 3000; y += 18)
        gaps.append({y, y + 4});
    const FakeDocument document(3000, gaps);
    const QList<PageSlice> slices = ruvo::pageSlices([&](qreal top) { return document.render(top); }, 3000);

    QVERIFY(slices.size() >= 5);
    qreal top = 0;
    for (qsizetype i = 0; i < slices.size(); ++i) {
        QCOMPARE(slices[i].top, top);
        QVERIFY(slices[i].height > 648 / 5.0 && slices[i].height <= 648);
        top += slices[i].height;
        if (i + 1 < slices.size()) {
            // Every page but the last ends inside a gap, never through a line.
            const qreal end = slices[i].top + slices[i].height;
            QVERIFY2(std::any_of(gaps.begin(), gaps.end(), [&](const Band &g) { return end > g.from && end <= g.to; }),
                     qPrintable(QStringLiteral("page %1 ends at %2").arg(i).arg(end)));
        }
    }
    QCOMPARE(slices.last().height, 648);
    QVERIFY(slices.last().top + 648 >= 3000 + 16);
}

QTEST_MAIN(TestPageBreak)
#include "tst_pagebreak.moc"
