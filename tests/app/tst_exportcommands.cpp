#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindowController.h"
#include "document/AppState.h"
#include "views/ContentView.h"
#include "views/ExportProgressView.h"

#include "AppFixture.h"
#include "LocalHttpServer.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace ruvo;
using ruvo::test::LocalHttpServer;
using ruvo::test::ScopedScriptedDialogs;
using ruvo::test::ScriptedDialogs;

// The two Export commands from the menu to the written file.
class ExportCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void normalPDFWritesTheText();
    void markdownPDFWithoutImagesShowsNoSheet();
    void slowImagesShowTheSheetWhileOtherWindowsWork();
    void escapeOnTheSheetEndsAHangingFetch();

private:
    MainWindowController *front() const { return m_app.delegate()->targetController(); }

    ruvo::test::AppFixture m_app;
};

void ExportCommandsTest::init()
{
    m_app.beginTest();
    m_app.launch();
}

void ExportCommandsTest::cleanup()
{
    m_app.endTest();
}

void ExportCommandsTest::normalPDFWritesTheText()
{
    front()->appState()->setText(QStringLiteral("# Not rendered\n\nplain words"));
    ScopedScriptedDialogs dialogs;
    const QUrl target = m_app.home().url(QStringLiteral("plain.pdf"));
    dialogs->answerSavePanel(target);
    QVERIFY(m_app.trigger(QStringLiteral("Normal PDF…")));
    QCOMPARE(dialogs->calls().size(), 1);
    QCOMPARE(std::get<ScriptedDialogs::SaveCall>(dialogs->calls().first()).panel.nameFieldValue,
             QStringLiteral("untitled.pdf"));
    QVERIFY(test::readFile(target.toLocalFile()).startsWith("%PDF"));
}

void ExportCommandsTest::markdownPDFWithoutImagesShowsNoSheet()
{
    AppState *state = front()->appState();
    state->setText(QStringLiteral("# Title\n\nNo pictures here."));
    bool sheetShown = false;
    connect(state, &AppState::prefetchingImagesChanged, this, [&](bool on) { sheetShown |= on; });
    ScopedScriptedDialogs dialogs;
    const QUrl target = m_app.home().url(QStringLiteral("rendered.pdf"));
    dialogs->answerSavePanel(target);
    QVERIFY(m_app.trigger(QStringLiteral("Markdown PDF…")));
    // The command returns before anything is asked.
    QVERIFY(dialogs->calls().isEmpty());
    QTRY_COMPARE(dialogs->calls().size(), 1);
    QVERIFY(test::readFile(target.toLocalFile()).startsWith("%PDF"));
    QVERIFY(!sheetShown);
    QVERIFY(!front()->contentView()->exportProgressView());
}

void ExportCommandsTest::slowImagesShowTheSheetWhileOtherWindowsWork()
{
    LocalHttpServer server;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.route(QStringLiteral("/slow.png"), {200, "image/png", png, {}, 1500});

    MainWindowController *exporting = front();
    exporting->appState()->setText(QStringLiteral("![](%1)\n").arg(server.url(QStringLiteral("/slow.png")).toString()));
    ScopedScriptedDialogs dialogs;
    dialogs->answerSavePanel(m_app.home().url(QStringLiteral("slow.pdf")));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_app.trigger(QStringLiteral("Markdown PDF…")));

    QTRY_VERIFY(exporting->contentView()->exportProgressView());
    QVERIFY(clock.elapsed() >= 400);
    ExportProgressView *sheet = exporting->contentView()->exportProgressView();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->countLabel()->text(), QStringLiteral("0 of 1"));
    QCOMPARE(sheet->parentWidget(), exporting->window());

    // Meanwhile another window takes commands and typing.
    QVERIFY(m_app.trigger(QStringLiteral("New")));
    MainWindowController *other = front();
    QVERIFY(other != exporting);
    other->appState()->setText(QStringLiteral("typed meanwhile"));
    QVERIFY(dialogs->calls().isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(!exporting->contentView()->exportProgressView(), 10'000);
    QTRY_COMPARE(dialogs->calls().size(), 1);
    QVERIFY(test::readFile(m_app.home().filePath(QStringLiteral("slow.pdf"))).startsWith("%PDF"));
}

// A server that never answers and a named pipe nobody writes to: Escape
// closes the sheet at once, and no save panel follows.
void ExportCommandsTest::escapeOnTheSheetEndsAHangingFetch()
{
    LocalHttpServer server;
    server.route(QStringLiteral("/hang.png"), {200, {}, {}, LocalHttpServer::Behaviour::NeverAnswer});
    const QString pipe = m_app.home().filePath(QStringLiteral("pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    MainWindowController *exporting = front();
    exporting->appState()->setText(QStringLiteral("![](%1)\n![](%2)\n")
                                       .arg(server.url(QStringLiteral("/hang.png")).toString(),
                                            QUrl::fromLocalFile(pipe).toString()));
    ScopedScriptedDialogs dialogs;
    QVERIFY(m_app.trigger(QStringLiteral("Markdown PDF…")));
    QTRY_VERIFY(exporting->contentView()->exportProgressView());
    ExportProgressView *sheet = exporting->contentView()->exportProgressView();
    QTRY_VERIFY(sheet->isVisible());
    QTRY_COMPARE(server.openConnections(), 1);

    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!exporting->appState()->isPrefetchingImages());
    QTRY_VERIFY_WITH_TIMEOUT(!exporting->contentView()->exportProgressView(), 1000);
    QTRY_COMPARE(server.openConnections(), 0);
    QTest::qWait(100);
    QVERIFY(dialogs->calls().isEmpty());
}

QTEST_MAIN(ExportCommandsTest)
#include "tst_exportcommands.moc"
