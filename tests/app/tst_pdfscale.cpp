#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindowController.h"
#include "document/AppState.h"

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

using namespace ruvo;

namespace {

const char kWriteOption[] = "--write-pdfs";

// Both exports from the menu of a freshly launched ruvo, into `folder`: what
// a person gets on a screen of whatever scale this process runs at.
int writePDFs(const QString &folder)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("ruvo-tests"));
    QApplication::setApplicationName(QStringLiteral("ruvo-pdf-scale-tests"));
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    AppState *state = delegate.targetController()->appState();
    const auto trigger = [&](const QString &title) {
        delegate.mainMenu()->validate();
        QAction *action = delegate.mainMenu()->action(title);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    };
    test::ScopedScriptedDialogs dialogs;

    // A picture of its own size in pixels, which a screen scale must not
    // make sharper or larger on paper.
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int x = 0; x < picture.width(); x += 4)
        for (int y = 0; y < picture.height(); ++y)
            picture.setPixel(x, y, qRgb(250, 200, 0));
    const QString picturePath = QDir(folder).filePath(QStringLiteral("../picture.png"));
    if (!picture.save(picturePath))
        return 3;

    state->setText(QStringLiteral("Plain text with\ttabs, ünïcödé and a long line that wraps at the page's right "
                                  "margin because it goes on and on well past any width a page of paper has.\n\n"
                                  "    indented\n# not a heading\n")
                       .repeated(8));
    dialogs->answerSavePanel(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("normal.pdf"))));
    if (!trigger(QStringLiteral("Normal PDF…")))
        return 4;

    state->setText(QStringLiteral("# A heading\n\nSome *emphasis*, **strong** and `code` with a "
                                  "[link](https://example.org).\n\n"
                                  "- [x] a task\n- [ ] another\n\n"
                                  "| left | right |\n|:-----|------:|\n| 1 | 22 |\n\n"
                                  "```\nfenced code\n  kept as is\n```\n\n"
                                  "> a quote\n\n![a picture](%1)\n\n---\n\nThe end.\n")
                       .arg(QUrl::fromLocalFile(QFileInfo(picturePath).canonicalFilePath()).toString()));
    dialogs->answerSavePanel(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("markdown.pdf"))));
    if (!trigger(QStringLiteral("Markdown PDF…")))
        return 5;
    if (!QTest::qWaitFor([&] { return dialogs->calls().size() == 2 && !state->isPrefetchingImages(); }, 20'000))
        return 6;
    QTest::qWait(100);
    return 0;
}

} // namespace

// The PDFs are paper, not screen: exported on screens of scale 1, 2 and 1.5
// (each by a ruvo of its own, as the scale is fixed when a program starts),
// the same documents give the same pages, pixel for pixel.
class PdfScaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesDoNotDependOnTheScreenScale_data();
    void pagesDoNotDependOnTheScreenScale();

private:
    // Exports both PDFs at a scale into a folder of that name.
    QString exportAt(const QString &scale);
    // Every page of a PDF as pdftoppm draws it.
    QList<QImage> pages(const QString &pdf);

    test::TemporaryHome m_home;
    QString m_pdftoppm;
    QString m_reference;
};

void PdfScaleTest::initTestCase()
{
    m_pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (m_pdftoppm.isEmpty())
        QSKIP("pdftoppm is not installed (scripts/install-deps.sh installs poppler-utils)");
    m_reference = exportAt(QStringLiteral("1"));
    QVERIFY(!m_reference.isEmpty());
}

QString PdfScaleTest::exportAt(const QString &scale)
{
    const QString folder = m_home.filePath(QStringLiteral("scale-") + scale);
    QDir().mkpath(folder);
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    writer.setProcessEnvironment(environment);
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriteOption), folder});
    if (!writer.waitForFinished(120'000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        qWarning("the export at scale %s ended with %d", qPrintable(scale), writer.exitCode());
        return {};
    }
    return folder;
}

QList<QImage> PdfScaleTest::pages(const QString &pdf)
{
    const QString stem = pdf + QStringLiteral(".page");
    QProcess render;
    render.start(m_pdftoppm, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf, stem});
    if (!render.waitForFinished(60'000) || render.exitCode() != 0)
        return {};
    QList<QImage> images;
    const QFileInfo info(pdf);
    const QDir folder = info.dir();
    for (const QString &name :
         folder.entryList({info.fileName() + QStringLiteral(".page-*.png")}, QDir::Files, QDir::Name))
        images << QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB32);
    return images;
}

void PdfScaleTest::pagesDoNotDependOnTheScreenScale_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("pdf");
    for (const char *scale : {"2", "1.5"})
        for (const char *pdf : {"normal.pdf", "markdown.pdf"})
            QTest::addRow("%s at scale %s", pdf, scale) << QString::fromLatin1(scale) << QString::fromLatin1(pdf);
}

void PdfScaleTest::pagesDoNotDependOnTheScreenScale()
{
    QFETCH(QString, scale);
    QFETCH(QString, pdf);
    static QHash<QString, QString> exported;
    if (!exported.contains(scale))
        exported.insert(scale, exportAt(scale));
    const QString folder = exported.value(scale);
    QVERIFY(!folder.isEmpty());

    const QList<QImage> expected = pages(QDir(m_reference).filePath(pdf));
    const QList<QImage> actual = pages(QDir(folder).filePath(pdf));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual.at(i).size(), expected.at(i).size());
        QVERIFY2(actual.at(i) == expected.at(i), qPrintable(QStringLiteral("page %1 differs").arg(i + 1)));
    }
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kWriteOption) == 0) {
        QApplication application(argc, argv);
        return writePDFs(QString::fromLocal8Bit(argv[2]));
    }
    QApplication application(argc, argv);
    PdfScaleTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdfscale.moc"
