#include "PdfInspection.h"
#include "ScopedDarkPalette.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include "document/AppState.h"
#include "export/DocumentPDF.h"
#include "export/PDFExportDialogs.h"
#include "export/PlainTextPDF.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The test fonts hold DejaVu Sans Mono: at 12 points its lines are 14 points
// (46 to a 648-point page) and its space 7.22 points wide.
RuvoConfig monospaceConfig()
{
    // Font and tab width are set here because the expected positions below are computed from them.
    RuvoConfig config;
    config.fontNames = {QStringLiteral("DejaVu Sans Mono")};
    config.tabWidth = 4;
    return config;
}

constexpr qreal kMonoSpaceWidth = 1233.0 / 2048 * 12;

QString numberedLines(int count, const QString &pattern)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(pattern.arg(i, 3, 10, QLatin1Char('0')));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Compares pixels exactly, with no tolerance for near white. A null image has no pixels to fail
// on, so the loops would accept it; the final test turns that into false.
bool isWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return !image.isNull();
}

} // namespace

class TestPdfExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyTextGivesOneWhitePage_data();
    void emptyTextGivesOneWhitePage();
    void pagesHold12PointLinesWhateverFontSize();
    void tabsAdvanceToMultiplesOfTabWidth();
    void longLinesWrapInsideTheColumn();
    void darkAppearanceStillPrintsBlackOnWhite();
    void textBeyondTheLastPageIsLeftOut();
    void documentLinesLandInThePDFOnce();
    void pageEdgesRunBetweenLines();
    void savePanelProposesBaseName_data();
    void savePanelProposesBaseName();
    void savePanelOpensInTheDocumentsFolder();
    void saveWritesOrReportsWithoutPartialFile();
    void failedImagesReport_data();
    void failedImagesReport();
};

void TestPdfExport::initTestCase()
{
    // Page counts and positions below are measured on US Letter.
    qputenv("PAPERSIZE", "letter");
}

void TestPdfExport::emptyTextGivesOneWhitePage_data()
{
    QTest::addColumn<QByteArray>("paper");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("letter") << QByteArray("letter") << QSizeF(612, 792);
    QTest::newRow("a4") << QByteArray("a4") << QSizeF(595, 842);
}

void TestPdfExport::emptyTextGivesOneWhitePage()
{
    QFETCH(QByteArray, paper);
    QFETCH(QSizeF, size);
    const ScopedVariable papersize("PAPERSIZE", paper);
    const std::optional<QByteArray> pdf = plainTextPDF(QString(), 12, monospaceConfig());
    QVERIFY(pdf);
    const PdfInfo info = pdfInfo(*pdf);
    QCOMPARE(info.pages, 1);
    QCOMPARE(info.pageSize, size);
    QVERIFY(pdfText(*pdf).trimmed().isEmpty());
    QVERIFY(isWhite(pdfPageImage(*pdf, 1, 18)));
}

void TestPdfExport::pagesHold12PointLinesWhateverFontSize()
{
    RuvoConfig config = monospaceConfig();
    // Deliberately different from the 12 passed to the export. If the configured size were used,
    // fewer lines would fit and the page count below would change.
    config.fontSize = 20;
    const std::optional<QByteArray> pdf = plainTextPDF(numberedLines(150, QStringLiteral("line %1\tend")), 12, config);
    QVERIFY(pdf);
    QCOMPARE(pdfInfo(*pdf).pages, 4);
    const QString first = pdfText(*pdf, 1, 1);
    QVERIFY(first.contains(QStringLiteral("line 046")));
    QVERIFY(!first.contains(QStringLiteral("line 047")));
    QVERIFY(pdfText(*pdf, 4, 4).contains(QStringLiteral("line 150")));
    // The first line's box starts one inch from the top left and is about 12 points tall.
    const PdfWord word = pdfWords(*pdf).first();
    QCOMPARE(word.text, QStringLiteral("line"));
    QVERIFY(qAbs(word.box.left() - 72) < 0.5);
    QVERIFY(qAbs(word.box.top() - 72) < 1.5);
    QVERIFY2(word.box.height() > 11 && word.box.height() < 15, qPrintable(QString::number(word.box.height())));
}

void TestPdfExport::tabsAdvanceToMultiplesOfTabWidth()
{
    // Stops lie at columns 4 and 8. The "a" ends at column 1, so its tab leads to 4; "abcde" ends
    // at column 5, past the first stop, so its tab leads to 8; two leading tabs go to 4 and then
    // 8.
    const std::optional<QByteArray> pdf = plainTextPDF(QStringLiteral("a\tb\nabcde\tX\n\t\tZ"), 12, monospaceConfig());
    QVERIFY(pdf);
    // Left edges measured from the text column, hence the 72 points taken off. The words looked up
    // below occur once in the text, so no entry of theirs is overwritten.
    QHash<QString, qreal> left;
    for (const PdfWord &word : pdfWords(*pdf))
        left.insert(word.text, word.box.left() - 72);
    // About 28.9 points. A word missing from the PDF reads as 0 from the hash, which is far enough
    // from this to fail the checks.
    const qreal stop = 4 * kMonoSpaceWidth;
    QVERIFY2(qAbs(left.value(QStringLiteral("b")) - stop) < 0.3, qPrintable(QString::number(left.value(QStringLiteral("b")))));
    QVERIFY2(qAbs(left.value(QStringLiteral("X")) - 2 * stop) < 0.3, qPrintable(QString::number(left.value(QStringLiteral("X")))));
    QVERIFY2(qAbs(left.value(QStringLiteral("Z")) - 2 * stop) < 0.3, qPrintable(QString::number(left.value(QStringLiteral("Z")))));
}

void TestPdfExport::longLinesWrapInsideTheColumn()
{
    RuvoConfig config;
    config.fontNames = {QStringLiteral("DejaVu Sans")};
    // The 200 letters at the end offer no place to break and are wider than the 468-point column,
    // so they have to be split inside the word.
    const QString paragraph = QStringLiteral("wrapping words ").repeated(60) + QStringLiteral("x").repeated(200);
    const std::optional<QByteArray> pdf = plainTextPDF(paragraph, 12, config);
    QVERIFY(pdf);
    const QList<PdfWord> words = pdfWords(*pdf);
    // Words on one line share a top edge, so the number of distinct rounded tops tells how many
    // lines were set.
    QSet<int> lineTops;
    for (const PdfWord &word : words) {
        // The column runs from 72 to 612 - 72 = 540 points; half a point is allowed for rounding.
        QVERIFY2(word.box.left() >= 71.5 && word.box.right() <= 540.5, qPrintable(word.text));
        lineTops.insert(qRound(word.box.top()));
    }
    QVERIFY(lineTops.size() >= 4);
    // Whole words move to the next line; only the one longer than the column is broken.
    QCOMPARE(occurrences(pdfText(*pdf), QStringLiteral("wrapping")), 60);
}

void TestPdfExport::darkAppearanceStillPrintsBlackOnWhite()
{
    // The lambda ends the life of the dark palette before the PDF is examined, so it covers the
    // export alone.
    const std::optional<QByteArray> pdf = [] {
        const ScopedDarkPalette dark;
        return plainTextPDF(QStringLiteral("████ dark"), 12, monospaceConfig());
    }();
    QVERIFY(pdf);

    // At 72 dots per inch a pixel is a point, so (5, 5) is in the margin and (75, 80) lies 3
    // points right of and 8 points below the column's corner.
    const QImage page = pdfPageImage(*pdf, 1, 72);
    QCOMPARE(page.pixelColor(5, 5), QColor(Qt::white));
    // Inside the first full block, one inch in from the top left.
    QVERIFY2(page.pixelColor(75, 80).lightness() < 40, qPrintable(page.pixelColor(75, 80).name()));
}

void TestPdfExport::textBeyondTheLastPageIsLeftOut()
{
    // The cut works the same at any page limit; 2000 pages would take minutes here.
    QCOMPARE(kMaxPlainTextPDFPages, 2000);
    const QString text = numberedLines(3 * 46 + 1, QStringLiteral("line %1"));
    const std::optional<QByteArray> pdf = plainTextPDF(text, 12, monospaceConfig(), 3);
    QVERIFY(pdf);
    QCOMPARE(pdfInfo(*pdf).pages, 3);
    const QString lastPage = pdfText(*pdf, 3, 3);
    QVERIFY(lastPage.contains(QStringLiteral("line 138")));
    QVERIFY(!lastPage.contains(QStringLiteral("line 139")));
}

void TestPdfExport::pageEdgesRunBetweenLines()
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Line %1 %2\n").arg(i).arg(QString(i % 37, QLatin1Char('g')));
    const std::optional<QByteArray> pdf = plainTextPDF(text, 12, monospaceConfig());
    QVERIFY(pdf);
    QVERIFY(pdfInfo(*pdf).pages > 5);
    const QStringList faults = cutsThroughContent(*pdf);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
}

void TestPdfExport::documentLinesLandInThePDFOnce()
{
    // Paragraphs, one block of many lines and a table, over several pages:
    // blocks cut by a page's top edge are where Qt would repeat a line.
    PaperPDFWriter pdf;
    QTextDocument document;
    document.documentLayout()->setPaintDevice(pdf.device());
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    document.setTextWidth(pdf.contentRect().width());
    QTextCursor cursor(&document);
    for (int i = 1; i <= 30; ++i)
        cursor.insertText(QStringLiteral("Para%1\n").arg(i, 3, 10, QLatin1Char('0')));
    QStringList rows;
    for (int i = 1; i <= 120; ++i)
        rows.append(QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0')));
    cursor.insertText(rows.join(QChar::LineSeparator));
    cursor.insertBlock();
    QTextTable *table = cursor.insertTable(40, 2);
    for (int r = 0; r < 40; ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("Cell%1").arg(r, 3, 10, QLatin1Char('0')));
        table->cellAt(r, 1).firstCursorPosition().insertText(
            QStringLiteral("Left%1").arg(r, 3, 10, QLatin1Char('0')) + QChar::LineSeparator
            + QStringLiteral("Right%1").arg(r, 3, 10, QLatin1Char('0')));
    }

    const std::optional<QByteArray> bytes = documentPDF(document, pdf);
    QVERIFY(bytes);
    QVERIFY(pdfInfo(*bytes).pages >= 4);
    const QString text = pdfText(*bytes);
    QStringList wrong;
    const auto expectOnce = [&](const QString &word) {
        if (occurrences(text, word) != 1)
            wrong.append(QStringLiteral("%1×%2").arg(word).arg(occurrences(text, word)));
    };
    for (int i = 1; i <= 30; ++i)
        expectOnce(QStringLiteral("Para%1").arg(i, 3, 10, QLatin1Char('0')));
    for (const QString &row : std::as_const(rows))
        expectOnce(row);
    for (int r = 0; r < 40; ++r) {
        for (const char *prefix : {"Cell", "Left", "Right"})
            expectOnce(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(r, 3, 10, QLatin1Char('0')));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
}

void TestPdfExport::savePanelProposesBaseName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("proposed");

    QTest::newRow("saved text") << QStringLiteral("notes.txt") << QStringLiteral("notes.pdf");
    QTest::newRow("last extension only") << QStringLiteral("archive.tar.md") << QStringLiteral("archive.tar.pdf");
    QTest::newRow("untitled") << QString() << QStringLiteral("untitled.pdf");
}

void TestPdfExport::savePanelProposesBaseName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, proposed);
    TemporaryHome home;
    ScopedScriptedDialogs dialogs;
    AppState state;
    // An empty name stands for a document that has text but was never loaded from a file.
    if (fileName.isEmpty())
        state.setText(QStringLiteral("plain\ttext"));
    else
        state.loadDocument(QStringLiteral("plain\ttext"), home.url(fileName));
    const QUrl target = home.url(QStringLiteral("out/") + proposed);
    QDir().mkpath(home.filePath(QStringLiteral("out")));
    dialogs->answerSavePanel(target);

    exportPlainTextPDF(state, monospaceConfig());

    QCOMPARE(dialogs->calls().size(), 1);
    // The size check above guards first(), and std::get throws if the recorded call was something
    // other than a save panel.
    const SavePanel panel = std::get<ScriptedDialogs::SaveCall>(dialogs->calls().first()).panel;
    QCOMPARE(panel.nameFieldValue, proposed);
    QCOMPARE(panel.allowedExtensions, QStringList{QStringLiteral("pdf")});
    QVERIFY(panel.canCreateDirectories);
    const QByteArray written = readFile(target.toLocalFile());
    QVERIFY(written.startsWith("%PDF"));
    // simplified() turns the gap left by the tab and any line ends into single spaces, so the
    // comparison does not depend on how the extraction renders white space.
    QCOMPARE(pdfText(written).simplified(), QStringLiteral("plain text"));
}

void TestPdfExport::savePanelOpensInTheDocumentsFolder()
{
    TemporaryHome home;
    QDir().mkpath(home.filePath(QStringLiteral("docs")));
    QDir().mkpath(home.filePath(QStringLiteral("out")));
    ScopedScriptedDialogs dialogs;
    const auto exportOnce = [&](const AppState &state, const QUrl &target) {
        dialogs->answerSavePanel(target);
        exportPlainTextPDF(state, monospaceConfig());
        return std::get<ScriptedDialogs::SaveCall>(dialogs->calls().last()).panel.directory;
    };
    const QUrl out = home.url(QStringLiteral("out/notes.pdf"));

    // A saved document: its own folder, not the one ruvo started in.
    AppState saved;
    saved.loadDocument(QStringLiteral("text"), home.url(QStringLiteral("docs/notes.txt")));
    QCOMPARE(exportOnce(saved, out), std::optional<QUrl>(home.url(QStringLiteral("docs"))));

    // Untitled: where the last PDF went, or home once that folder is gone.
    AppState untitled;
    untitled.setText(QStringLiteral("text"));
    QCOMPARE(exportOnce(untitled, out), std::optional<QUrl>(home.url(QStringLiteral("out"))));
    QVERIFY(QDir(home.filePath(QStringLiteral("out"))).removeRecursively());
    QCOMPARE(exportOnce(untitled, home.url(QStringLiteral("untitled.pdf"))), std::optional<QUrl>(QUrl::fromLocalFile(home.path())));
    QVERIFY(dialogs->allAnswersUsed());
}

void TestPdfExport::saveWritesOrReportsWithoutPartialFile()
{
    TemporaryHome home;
    ScopedScriptedDialogs dialogs;
    const QByteArray bytes = *plainTextPDF(QStringLiteral("hello"), 12, monospaceConfig());

    // Cancelled: nothing written, nothing said.
    dialogs->answerSavePanel(std::nullopt);
    QVERIFY(!savePDF(bytes, QStringLiteral("doc"), std::nullopt));
    QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});

    // A folder that cannot exist (its parent is a file): the alert, and no file at all.
    QVERIFY(writeFile(home.filePath(QStringLiteral("plain")), "file"));
    dialogs->answerSavePanel(home.url(QStringLiteral("plain/doc.pdf")));
    dialogs->answerAlert(QStringLiteral("OK"));
    QVERIFY(!savePDF(bytes, QStringLiteral("doc"), std::nullopt));
    const QList<Alert> alerts = dialogs->alerts();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.first().message, QStringLiteral("Could not export the PDF."));
    QVERIFY(!alerts.first().informativeText.isEmpty());
    QCOMPARE(alerts.first().buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(alerts.first().style, AlertStyle::Warning);
    QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("plain")});

    // Written whole over an older file.
    QVERIFY(writeFile(home.filePath(QStringLiteral("doc.pdf")), "old"));
    dialogs->answerSavePanel(home.url(QStringLiteral("doc.pdf")));
    QVERIFY(savePDF(bytes, QStringLiteral("doc"), std::nullopt));
    QCOMPARE(readFile(home.filePath(QStringLiteral("doc.pdf"))), bytes);
    QVERIFY(dialogs->allAnswersUsed());
}

void TestPdfExport::failedImagesReport_data()
{
    QTest::addColumn<QList<QUrl>>("failed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("list");

    // The space shows that the report uses the readable file name and not its percent-encoded
    // form.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/docs/img/photo one.png"));
    const QUrl web(QStringLiteral("https://example.com/a/b.png?x=1"));
    QTest::newRow("none") << QList<QUrl>{} << QString() << QString();
    // A file by its name, a web image by its whole address.
    QTest::newRow("one file") << QList<QUrl>{file} << QStringLiteral("1 image could not be loaded.")
                              << QStringLiteral("photo one.png");
    // The web image comes first here and in the expected list: the report keeps the order it is
    // given.
    QTest::newRow("file and web") << QList<QUrl>{web, file} << QStringLiteral("2 images could not be loaded.")
                                  << QStringLiteral("https://example.com/a/b.png?x=1\nphoto one.png");
    QList<QUrl> six;
    for (int i = 1; i <= 6; ++i)
        six.append(QUrl::fromLocalFile(QStringLiteral("/d/%1.png").arg(i)));
    // One past the limit of five names, so the last line counts the remainder: 6 - 5 = 1.
    QTest::newRow("six: five named") << six << QStringLiteral("6 images could not be loaded.")
                                     << QStringLiteral("1.png\n2.png\n3.png\n4.png\n5.png\n… and 1 more");
}

void TestPdfExport::failedImagesReport()
{
    QFETCH(QList<QUrl>, failed);
    QFETCH(QString, message);
    QFETCH(QString, list);
    ScopedScriptedDialogs dialogs;
    // With no failed images no dialog may appear, so no answer is queued for that row.
    if (!message.isEmpty())
        dialogs->answerAlert(QStringLiteral("OK"));
    reportFailedImages(failed);
    const QList<Alert> alerts = dialogs->alerts();
    QCOMPARE(alerts.size(), message.isEmpty() ? 0 : 1);
    // Calling first() on an empty list is not allowed, so the row without failures ends here.
    if (alerts.isEmpty())
        return;
    QCOMPARE(alerts.first().message, message);
    QCOMPARE(alerts.first().informativeText,
             QStringLiteral("The PDF was exported with a placeholder in their place.\n\n") + list);
    QCOMPARE(alerts.first().buttons, QStringList{QStringLiteral("OK")});
}

// Supplies main(). The include below has to follow the class, since its code needs the full
// declaration.
QTEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
