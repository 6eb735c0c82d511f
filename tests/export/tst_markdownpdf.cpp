#include "LocalHttpServer.h"
#include "PdfInspection.h"
#include "ScopedDarkPalette.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include "document/AppState.h"
#include "export/MarkdownPDFExporter.h"
#include "images/ImageURLs.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace ruvo;
using namespace ruvo::test;

namespace {

QByteArray png(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Three digits give the words one length, so none is found inside another; Line1 would also match
// in Line12. This holds up to 999.
QString lineWord(int i)
{
    return QStringLiteral("Line%1").arg(i, 3, 10, QLatin1Char('0'));
}

struct Sample {
    QString markdown;
    int lines = 0; // marked Line001 up to this
};

// Three pages: headings, paragraphs, a list, a quote and a code block, every
// line marked with its own word, with the given image lines inside.
Sample threePages(const QStringList &images)
{
    QStringList parts{QStringLiteral("# Export sample")};
    int line = 1;
    for (int section = 0; section < 3; ++section) {
        parts.append(QStringLiteral("## Section %1").arg(section + 1));
        for (int p = 0; p < 6; ++p)
            parts.append(lineWord(line++) + QStringLiteral(" is a paragraph with *emphasis* and `code` in it."));
        // The counter is raised after the call: the order in which arguments are evaluated is not
        // fixed, so three line++ in one call could swap the words.
        parts.append(QStringLiteral("- %1 first item\n- %2 second item\n  - %3 nested item")
                         .arg(lineWord(line), lineWord(line + 1), lineWord(line + 2)));
        line += 3;
        parts.append(QStringLiteral("> %1 quoted words").arg(lineWord(line++)));
        parts.append(QStringLiteral("```\n%1 code line\n%2 code line\n```").arg(lineWord(line), lineWord(line + 1)));
        line += 2;
        if (section < images.size())
            parts.append(images[section]);
        for (int p = 0; p < 3; ++p)
            parts.append(lineWord(line++) + QStringLiteral(" closes the section with a longer paragraph that runs "
                                                           "over more than one line of the page so it wraps."));
    }
    // Each section uses 6 + 3 + 1 + 2 + 3 = 15 words, so line ends at 46 and 45 is returned.
    return {parts.join(QStringLiteral("\n\n")) + QLatin1Char('\n'), line - 1};
}

// About `pages` pages whose lines fall anywhere across the page bottoms:
// headings of every level, paragraphs of changing lengths, lists, tables,
// quotes and code blocks.
QString longDocument(int pages)
{
    quint32 seed = 7;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    static const QStringList words{QStringLiteral("layout"), QStringLiteral("page"), QStringLiteral("**bold**"),
                                   QStringLiteral("`span`"), QStringLiteral("*slanted*"), QStringLiteral("glyph"),
                                   QStringLiteral("Typography"), QStringLiteral("quickly"), QStringLiteral("jumps")};
    const auto sentence = [&](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(words[next(words.size())]);
        return out.join(QLatin1Char(' '));
    };
    QStringList parts;
    // A chapter fills about four thirds of a page.
    for (int chapter = 0; chapter < pages * 3 / 4; ++chapter) {
        parts.append(QStringLiteral("# Chapter %1 %2").arg(chapter).arg(sentence(1 + next(3))));
        parts.append(sentence(10 + next(60)));
        parts.append(QStringLiteral("## Part %1").arg(sentence(2)));
        parts.append(QStringLiteral("- %1\n- %2\n  - %3\n1. %4").arg(sentence(4 + next(20)), sentence(3), sentence(8), sentence(5)));
        parts.append(QStringLiteral("### %1").arg(sentence(3)));
        QStringList table{QStringLiteral("| Name | Value | Notes |"), QStringLiteral("|---|---|---|")};
        for (int r = 1 + next(6); r > 0; --r)
            table.append(QStringLiteral("| %1 | %2 | %3 |").arg(sentence(1), QString::number(next(1000)), sentence(1 + next(8))));
        parts.append(table.join(QLatin1Char('\n')));
        parts.append(QStringLiteral("> %1").arg(sentence(5 + next(30))));
        if (chapter % 2)
            parts.append(QStringLiteral("```\nint x = %1;\nreturn x * 2;\n// %2\n```").arg(next(99)).arg(sentence(3)));
        parts.append(QStringLiteral("#### %1").arg(sentence(2)));
        parts.append(sentence(20 + next(80)));
    }
    return parts.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

} // namespace

class TestMarkdownPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageEdgesRunBetweenLines_data();
    void pageEdgesRunBetweenLines();
    void emptyDocumentGivesOneWhitePage_data();
    void emptyDocumentGivesOneWhitePage();
    void exportWithLocalWebAndMissingImages();
    void cancelledSavePanelReportsNothing();
    void cancelDuringFetchEndsWithoutSavePanel();
    void darkAppearanceExportsLightPages();
    void wideImagesAreEmbeddedShrunk();
    void inlineImagesSitInTheirLines();
    void linksWorkForWhoeverReadsThePDF();
    void bodyTextIsTwelvePointsOnEveryDesktop_data();
    void bodyTextIsTwelvePointsOnEveryDesktop();

private:
    LocalHttpServer m_server;
};

void TestMarkdownPdf::initTestCase()
{
    // Page counts and positions below are measured on US Letter.
    qputenv("PAPERSIZE", "letter");
    QVERIFY(m_server.isListening());
    m_server.route(QStringLiteral("/web.png"), {200, "image/png", png(240, 120, Qt::darkGreen)});
    m_server.route(QStringLiteral("/slow.png"), {200, "image/png", png(8, 8, Qt::red), {}, 400});
    m_server.route(QStringLiteral("/hang.png"), {200, {}, {}, LocalHttpServer::Behaviour::NeverAnswer});
}

void TestMarkdownPdf::emptyDocumentGivesOneWhitePage_data()
{
    QTest::addColumn<QByteArray>("paper");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("letter") << QByteArray("letter") << QSizeF(612, 792);
    QTest::newRow("a4") << QByteArray("a4") << QSizeF(595, 842);
}

void TestMarkdownPdf::emptyDocumentGivesOneWhitePage()
{
    QFETCH(QByteArray, paper);
    QFETCH(QSizeF, size);
    const ScopedVariable papersize("PAPERSIZE", paper);
    const std::optional<QByteArray> pdf = MarkdownPDFExporter::renderPDF(QString(), std::nullopt, {});
    QVERIFY(pdf);
    const PdfInfo info = pdfInfo(*pdf);
    QCOMPARE(info.pages, 1);
    QCOMPARE(info.pageSize, size);
    const QImage page = pdfPageImage(*pdf, 1, 18);
    QVERIFY(!page.isNull());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            QCOMPARE(page.pixelColor(x, y), QColor(Qt::white));
}

void TestMarkdownPdf::exportWithLocalWebAndMissingImages()
{
    TemporaryHome home;
    QVERIFY(writeFile(home.filePath(QStringLiteral("docs/img/local.png")), png(300, 200, Qt::blue)));
    const QUrl missing = m_server.url(QStringLiteral("/missing.png"));
    const Sample sample = threePages({QStringLiteral("![local](img/local.png)"),
                                         QStringLiteral("![web](%1)").arg(m_server.url(QStringLiteral("/web.png")).toString()),
                                         QStringLiteral("![gone](%1 \"Not there\")").arg(missing.toString())});
    AppState state;
    state.loadDocument(sample.markdown, home.url(QStringLiteral("docs/sample.md")));
    ScopedScriptedDialogs dialogs;
    const QUrl target = home.url(QStringLiteral("docs/sample.pdf"));
    dialogs->answerSavePanel(target);
    dialogs->answerAlert(QStringLiteral("OK"));

    MarkdownPDFExporter::exportMarkdownPDF(state, nullptr);
    // Nothing happens before the command has returned.
    QVERIFY(dialogs->calls().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(dialogs->alerts().size() == 1, 30'000);

    const SavePanel panel = std::get<ScriptedDialogs::SaveCall>(dialogs->calls().first()).panel;
    QCOMPARE(panel.nameFieldValue, QStringLiteral("sample.pdf"));
    const Alert alert = dialogs->alerts().first();
    QCOMPARE(alert.message, QStringLiteral("1 image could not be loaded."));
    QCOMPARE(alert.informativeText,
             QStringLiteral("The PDF was exported with a placeholder in their place.\n\n") + missing.toString());

    const QByteArray pdf = readFile(target.toLocalFile());
    // Three pages of the desktop's small print, four of 12-point body text.
    QCOMPARE(pdfInfo(pdf).pages, 4);
    const QString text = pdfText(pdf);
    QStringList wrong;
    for (int i = 1; i <= sample.lines; ++i) {
        if (occurrences(text, lineWord(i)) != 1)
            wrong.append(QStringLiteral("%1×%2").arg(lineWord(i)).arg(occurrences(text, lineWord(i))));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    // The two images that arrived are in the PDF, at their own pixel sizes
    // (a picture cut by a page's edge is drawn on both pages).
    QList<QSize> sizes;
    for (const PdfImage &image : pdfImages(pdf)) {
        if (!sizes.contains(image.pixels))
            sizes.append(image.pixels);
    }
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{QSize(240, 120), QSize(300, 200)}));
    QCOMPARE(QDir(home.filePath(QStringLiteral("docs"))).entryList(QDir::Files), QStringList{"sample.pdf"});
}

void TestMarkdownPdf::cancelledSavePanelReportsNothing()
{
    TemporaryHome home;
    AppState state;
    // setText gives the state no file address, hence the name untitled.pdf below.
    state.setText(QStringLiteral("# Title\n\n![gone](%1)\n").arg(m_server.url(QStringLiteral("/missing.png")).toString()));
    ScopedScriptedDialogs dialogs;
    dialogs->answerSavePanel(std::nullopt);
    MarkdownPDFExporter::exportMarkdownPDF(state, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->calls().size(), 1, 30'000);
    // A late alert would need the event loop to show up, so let it run before counting again.
    QTest::qWait(100);
    QCOMPARE(dialogs->calls().size(), 1);
    QCOMPARE(std::get<ScriptedDialogs::SaveCall>(dialogs->calls().first()).panel.nameFieldValue,
             QStringLiteral("untitled.pdf"));
}

void TestMarkdownPdf::cancelDuringFetchEndsWithoutSavePanel()
{
    TemporaryHome home;
    QVERIFY(writeFile(home.filePath(QStringLiteral("a.png")), png(10, 10, Qt::black)));
    AppState state;
    state.loadDocument(QStringLiteral("![a](a.png)\n\n![s](%1)\n\n![h](%2)\n")
                           .arg(m_server.url(QStringLiteral("/slow.png")).toString(),
                                m_server.url(QStringLiteral("/hang.png")).toString()),
                       home.url(QStringLiteral("doc.md")));
    // The timer sets the flag once control is back in the event loop, so the cancel does not
    // arrive in the middle of the export's own notification.
    connect(&state, &AppState::prefetchCompletedChanged, this, [&](int done) {
        if (done == 1)
            QTimer::singleShot(0, &state, [&] { state.prefetchCancelled = true; });
    });
    // No answers queued: a save panel or alert would fail the test.
    ScopedScriptedDialogs dialogs;
    MarkdownPDFExporter::exportMarkdownPDF(state, nullptr);
    // One of the two remaining images still completes after the cancel is requested, so the count
    // is expected to reach 2 of 3.
    QTRY_COMPARE_WITH_TIMEOUT(state.prefetchCompleted(), 2, 10'000);
    QTRY_VERIFY(!state.isPrefetchingImages());
    QTest::qWait(200);
    QVERIFY(dialogs->calls().isEmpty());
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), (QStringList{"a.png"}));
    // The hanging request must be dropped too, or its connection would stay open.
    QTRY_COMPARE(m_server.openConnections(), 0);
}

void TestMarkdownPdf::darkAppearanceExportsLightPages()
{
    // The lambda ends the dark palette as soon as the PDF exists, so it affects the rendering and
    // not the checks.
    const std::optional<QByteArray> pdf = [] {
        const ScopedDarkPalette dark;
        return MarkdownPDFExporter::renderPDF(QStringLiteral("# ██████\n\n██████████ █████\n"), std::nullopt, {});
    }();
    QVERIFY(pdf);

    const QImage page = pdfPageImage(*pdf, 1, 72);
    // Starts at white and keeps the darkest pixel of the text area. Text in a dark palette's light
    // colour would leave the value high. The solid block characters show the full text colour,
    // without thin blended strokes.
    int darkest = 255;
    for (int y = 72; y < 160; ++y)
        for (int x = 72; x < 300; ++x)
            darkest = std::min(darkest, page.pixelColor(x, y).lightness());
    QVERIFY2(darkest < 60, qPrintable(QString::number(darkest)));
    QCOMPARE(page.pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(page.pixelColor(400, 700), QColor(Qt::white));
}

void TestMarkdownPdf::wideImagesAreEmbeddedShrunk()
{
    TemporaryHome home;
    QVERIFY(writeFile(home.filePath(QStringLiteral("photo.png")), png(4000, 3000, QColor(90, 140, 60))));
    AppState state;
    state.loadDocument(QStringLiteral("![photo](photo.png)\n"), home.url(QStringLiteral("doc.md")));
    ScopedScriptedDialogs dialogs;
    dialogs->answerSavePanel(home.url(QStringLiteral("doc.pdf")));
    MarkdownPDFExporter::exportMarkdownPDF(state, nullptr);
    // The file is read as soon as the panel call is seen, so the PDF has to be written before
    // control comes back to this wait.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->calls().size(), 1, 30'000);
    const QByteArray pdf = readFile(home.filePath(QStringLiteral("doc.pdf")));
    const QList<PdfImage> images = pdfImages(pdf);
    QCOMPARE(images.size(), 1);
    // 4000 × 3000 scaled by 0.3.
    QCOMPARE(images.first().pixels, QSize(1200, 900));
    // Drawn across the whole column with its 4:3 shape: 468 × 351 points.
    const QImage page = pdfPageImage(pdf, 1, 72);
    // The PDF may store the picture as JPEG: its colour comes back nearly the same.
    const auto photoColour = [](QColor c) {
        return qAbs(c.red() - 90) < 6 && qAbs(c.green() - 140) < 6 && qAbs(c.blue() - 60) < 6;
    };
    // At one pixel per point the column runs from x 72 to 540 and the picture from y 72 to 423.
    // Two points 3 pixels inside opposite corners must show the photo; two just past the right and
    // bottom edges must be white.
    QVERIFY(photoColour(page.pixelColor(72 + 3, 72 + 3)));
    QVERIFY(photoColour(page.pixelColor(540 - 3, 72 + 348)));
    QCOMPARE(page.pixelColor(540 + 3, 72 + 100), QColor(Qt::white));
    QCOMPARE(page.pixelColor(100, 72 + 355), QColor(Qt::white));
}

void TestMarkdownPdf::inlineImagesSitInTheirLines()
{
    // A picture wider than the rest of its line, and one that never came.
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/docs/"));
    QImage board(440, 230, QImage::Format_RGB32);
    board.fill(QColor(0, 128, 0));
    PrefetchedImages images;
    images.images.insert(imageKey(folder.resolved(QUrl(QStringLiteral("board.png")))), MarkdownImage::atPixelSize(board));
    const std::optional<QByteArray> pdf = MarkdownPDFExporter::renderPDF(
        QStringLiteral("Some words before.\n\nPhoto 1: ![p](board.png) and after\n\n"
                       "Missing: ![alt words](gone.png) end of line.\n"),
        folder, images);
    QVERIFY(pdf);
    QMap<QString, QRectF> boxes;
    for (const PdfWord &word : pdfWords(*pdf))
        boxes.insert(word.text, word.box);
    for (const char *word : {"Some", "Photo", "after", "Missing:", "alt", "words", "end"})
        QVERIFY2(boxes.contains(QLatin1String(word)), word);

    // The words before the picture keep a line of their own height (they
    // follow the paragraph before as one paragraph follows another), and the
    // picture starts right below them.
    const qreal paragraphGap = boxes["Missing:"].top() - boxes["after"].bottom();
    QVERIFY2(boxes["Photo"].top() - boxes["Some"].bottom() < paragraphGap + 1,
             qPrintable(QString::number(boxes["Photo"].top())));
    const QImage page = pdfPageImage(*pdf, 1, 144);
    int pictureTop = -1;
    for (int y = 0; y < page.height() && pictureTop < 0; ++y) {
        const QColor c = page.pixelColor(page.width() / 2, y);
        if (c.green() > 100 && c.red() < 40 && c.blue() < 40)
            pictureTop = y;
    }
    QVERIFY(pictureTop > 0);
    QVERIFY2(pictureTop / 2.0 - boxes["Photo"].bottom() < boxes["Photo"].height(), qPrintable(QString::number(pictureTop / 2.0)));

    // The missing one shows its alternative text in its place in the line.
    QVERIFY(qAbs(boxes["alt"].bottom() - boxes["Missing:"].bottom()) < 2);
    QVERIFY(boxes["Missing:"].right() < boxes["alt"].left());
    QVERIFY(boxes["words"].right() < boxes["end"].left());
}

void TestMarkdownPdf::linksWorkForWhoeverReadsThePDF()
{
    const QString filler = QStringLiteral("Filler paragraph that takes up room.\n\n").repeated(60);
    const QString markdown = QStringLiteral("[near](other%20dir/notes.md#part) [mail](mailto:a@example.org) "
                                            "[web](https://example.org/x?a=1) [jump](#far-heading) [umlaut](#%C3%BCber-uns) "
                                            "[nowhere](#no-such-heading)\n\n")
        + filler + QStringLiteral("## Far heading\n\nFarword\n\n") + filler + QStringLiteral("## Über uns\n\nUmlautword\n");
    const std::optional<QByteArray> pdf = MarkdownPDFExporter::renderPDF(markdown, QUrl::fromLocalFile(QStringLiteral("/docs/")), {});
    QVERIFY(pdf);
    QVERIFY(pdfInfo(*pdf).pages >= 4);
    QMap<QString, int> pages;
    for (const PdfWord &word : pdfWords(*pdf))
        pages.insert(word.text, word.page);
    QVERIFY(pages["Farword"] > 1 && pages["Umlautword"] > pages["Farword"]);

    QMap<QString, QString> links;
    for (const PdfLink &link : pdfLinks(*pdf))
        links.insert(link.text, link.href);
    // Another file stays relative to wherever the PDF is read, not to the
    // writer's folder; web and mail links as written.
    QCOMPARE(links["near"], QStringLiteral("other%20dir/notes.md#part"));
    QCOMPARE(links["mail"], QStringLiteral("mailto:a@example.org"));
    QCOMPARE(links["web"], QStringLiteral("https://example.org/x?a=1"));
    // A heading's link jumps to its page.
    QCOMPARE(links["jump"], QStringLiteral("in.html#%1").arg(pages["Far"]));
    QCOMPARE(links["umlaut"], QStringLiteral("in.html#%1").arg(pages["Umlautword"]));
    QCOMPARE(links["nowhere"], QStringLiteral("#no-such-heading"));
    QCOMPARE(pages["Far"], pages["Farword"]);

    // And to its place: the view's top edge just above the heading.
    static const QRegularExpression dest(QStringLiteral("/Dest \\[\\d+ 0 R /XYZ ([0-9.]+) ([0-9.]+) null\\]"));
    QList<qreal> tops;
    for (const QRegularExpressionMatch &match : dest.globalMatch(QString::fromLatin1(*pdf)))
        tops.append(match.captured(2).toDouble());
    QCOMPARE(tops.size(), 2);
    qreal headingTop = 0;
    for (const PdfWord &word : pdfWords(*pdf)) {
        if (word.text == u"Far")
            headingTop = pdfInfo(*pdf).pageSize.height() - word.box.top();
    }
    QVERIFY2(tops.first() >= headingTop && tops.first() < headingTop + 24,
             qPrintable(QStringLiteral("%1 %2").arg(tops.first()).arg(headingTop)));
}

void TestMarkdownPdf::bodyTextIsTwelvePointsOnEveryDesktop_data()
{
    QTest::addColumn<qreal>("desktopPoints");
    QTest::newRow("9 pt desktop") << qreal(9);
    QTest::newRow("11 pt desktop") << qreal(11);
}

void TestMarkdownPdf::bodyTextIsTwelvePointsOnEveryDesktop()
{
    QFETCH(qreal, desktopPoints);
    const QFont desktop = QApplication::font();
    QFont font = desktop;
    font.setPointSizeF(desktopPoints);
    QApplication::setFont(font);
    const std::optional<QByteArray> pdf =
        MarkdownPDFExporter::renderPDF(QStringLiteral("# Heading\n\nBody\n"), std::nullopt, {});
    QApplication::setFont(desktop);
    QVERIFY(pdf);
    QMap<QString, QRectF> boxes;
    for (const PdfWord &word : pdfWords(*pdf))
        boxes.insert(word.text, word.box);
    // A word's box is as tall as its font's size.
    QCOMPARE(qRound(boxes["Body"].height()), 12);
    QVERIFY(boxes["Heading"].height() > 20);
}

void TestMarkdownPdf::pageEdgesRunBetweenLines_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("10 pages") << 10;
    QTest::newRow("50 pages") << 50;
    QTest::newRow("200 pages") << 200;
}

void TestMarkdownPdf::pageEdgesRunBetweenLines()
{
    QFETCH(int, pages);
    const std::optional<QByteArray> pdf = MarkdownPDFExporter::renderPDF(longDocument(pages), std::nullopt, {});
    QVERIFY(pdf);
    QVERIFY2(pdfInfo(*pdf).pages >= pages * 4 / 5 && pdfInfo(*pdf).pages <= pages * 6 / 5, qPrintable(QString::number(pdfInfo(*pdf).pages)));
    const QStringList faults = cutsThroughContent(*pdf);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestMarkdownPdf)
#include "tst_markdownpdf.moc"
