#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindowController.h"
#include "document/AppState.h"
#include "platform/SingleInstance.h"
#include "sidebar/FolderState.h"
#include "views/ContentView.h"

#include "AppFixture.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QWindow>
#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>
#include <thread>

#include <sys/stat.h>

using namespace ruvo;
using ruvo::test::ScopedScriptedDialogs;
using ruvo::test::writeFile;

namespace {

// Runs the real event loop: ruvo quitting ends it with status 0; if ruvo
// keeps running, it is ended with 42 after `ms`.
int runEventLoop(int ms)
{
    // The guard lives on the stack, so when the loop ends early it is destroyed on return and
    // cannot end a later loop with 42.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    guard.start(ms);
    return QApplication::exec();
}

} // namespace

class AppTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void launchWithoutFilesOpensOneEmptyWindow();
    void launchWithTwoFilesOpensTwoWindows();
    void openingAShownFileBringsItForward_data();
    void openingAShownFileBringsItForward();
    void emptyUntitledWindowIsReused();
    void unreadableFileOpensNothing();
    void specialFileOpensNothingAndKeepsOtherWindows_data();
    void specialFileOpensNothingAndKeepsOtherWindows();
    void folderReplacesEmptyWindow();
    void folderKeepsWindowWithText();
    void sameFolderTwiceBringsItForward();
    void fileOpensInsideEmptyFolderWindow();
    void sidebarFileShownElsewhereBringsThatWindow();
    void quitStopsAtFirstCancel();
    void quitCommandAsksEachDirtyWindowOnce_data();
    void quitCommandAsksEachDirtyWindowOnce();
    void activationDuringAnAlertWaitsForItsEnd();
    void parentStepAfterALinkOpensTheLinkTarget();
    void linkedMarkdownOpensInFrontAtItsHeading();
    void closeAsksAndCancelKeepsWindow();
    void closingTheLastWindow_data();
    void closingTheLastWindow();
    void closingOneOfTwoWindowsKeepsRunning();
    void launchWithoutFilesWhileRunningOpensANewWindow();
    void composeWindowTitle_data();
    void composeWindowTitle();
    void windowTitleAndEditedMarkFollowDocument();
    void windowsCascadeFromKeyWindowOfSameKind();
    void cascadeStaysOnScreenAndStartsAgainTopLeft();
    void bringToFrontRestoresAMinimisedWindow();
    void titlePlaceholderInFileNameIsShownAsIs();
    void firstWindowIsCentredAndRemembered();
    void secondInstanceHandsOverPaths();
    void staleSocketDoesNotStopStart();
    void listeningInstanceIsNeverReplaced();
    void secondStartHandsOverToTheFirst();
    void startWaitsForALockedInstance();
    void lockOfADeadInstanceIsTakenOver();

private:
    AppDelegate *launch(const QList<QUrl> &urls = {}) { return m_app.launch(urls); }
    QUrl file(const QString &name, const QByteArray &bytes = "text\n");

    ruvo::test::AppFixture m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void AppTest::init()
{
    m_app.beginTest();
    m_dir = std::make_unique<QTemporaryDir>();
}

void AppTest::cleanup()
{
    m_app.endTest();
    m_dir.reset();
}

// Writes a file into this test's folder and returns its URL. A name may contain a subfolder, which
// the tests create beforehand.
QUrl AppTest::file(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    writeFile(path, bytes);
    return QUrl::fromLocalFile(path);
}

void AppTest::launchWithoutFilesOpensOneEmptyWindow()
{
    AppDelegate *app = launch();
    QCOMPARE(app->windowControllers().size(), 1);
    MainWindowController *controller = app->windowControllers().first();
    QVERIFY(controller->appState()->isUntitledAndEmpty());
    QVERIFY(!controller->isFolderWindow());
    QVERIFY(controller->window()->isVisible());
}

void AppTest::launchWithTwoFilesOpensTwoWindows()
{
    AppDelegate *app = launch({file("a.txt", "alpha"), file("b.txt", "beta")});
    QCOMPARE(app->windowControllers().size(), 2);
    // Controllers are listed in the order of the URLs given at launch, which later tests use to
    // pick a window by index.
    QCOMPARE(app->windowControllers()[0]->appState()->text().toString(), QStringLiteral("alpha"));
    QCOMPARE(app->windowControllers()[1]->appState()->text().toString(), QStringLiteral("beta"));
    // windowTitle() returns the text as it was set, so Qt's placeholder for the edited mark, [*],
    // is still in it.
    QTRY_COMPARE(app->windowControllers()[0]->window()->windowTitle(), QStringLiteral("a.txt[*]"));
}

void AppTest::openingAShownFileBringsItForward_data()
{
    QTest::addColumn<QString>("alias"); // how the file is named the second time
    QTest::newRow("same path") << "dir/notes.txt";
    QTest::newRow("through a parent step") << "dir/../dir/./notes.txt";
    QTest::newRow("through a symbolic link") << "link.txt";
    QTest::newRow("through a linked folder") << "linkdir/notes.txt";
    // hop is a link to dir/sub, so hop/.. is dir: links resolve before "..".
    QTest::newRow("a parent step after a link") << "hop/../notes.txt";
}

void AppTest::openingAShownFileBringsItForward()
{
    QFETCH(QString, alias);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir")));
    const QUrl notes = file("dir/notes.txt");
    QVERIFY(QFile::link(notes.toLocalFile(), m_dir->filePath(QStringLiteral("link.txt"))));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("dir")), m_dir->filePath(QStringLiteral("linkdir"))));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("dir/sub")));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("dir/sub")), m_dir->filePath(QStringLiteral("hop"))));
    // With hop/../notes.txt shortened as text, this file would be opened instead. It could then
    // fill the empty second window and leave the count at 2, so the final check that the first
    // window becomes active is the one that tells the two apart.
    file("notes.txt", "the file that cleaning the path as text would name");

    AppDelegate *app = launch({notes});
    app->openWindow(); // another window is in front now
    QCOMPARE(app->windowControllers().size(), 2);

    app->openFileOrFolder(QUrl::fromLocalFile(m_dir->filePath(alias)));
    QCOMPARE(app->windowControllers().size(), 2);
    // The window system reports activation later, so the check is repeated until it holds.
    QTRY_VERIFY(app->windowControllers().first()->window()->isActiveWindow());
}

void AppTest::emptyUntitledWindowIsReused()
{
    AppDelegate *app = launch();
    // Taken before the file is opened: finding the text in this same controller shows that the
    // window was filled and not replaced by another.
    MainWindowController *empty = app->windowControllers().first();
    app->openFileOrFolder(file("a.txt", "alpha"));
    QCOMPARE(app->windowControllers().size(), 1);
    QCOMPARE(empty->appState()->text().toString(), QStringLiteral("alpha"));

    // A window with text is not reused.
    app->openFileOrFolder(file("b.txt", "beta"));
    QCOMPARE(app->windowControllers().size(), 2);
}

void AppTest::unreadableFileOpensNothing()
{
    AppDelegate *app = launch();
    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("OK"));
    // The bytes FF and FE never occur in UTF-8, so the file exists and can be read but cannot be
    // decoded as text.
    app->openFileOrFolder(file("bad.txt", "\xff\xfe"));
    QCOMPARE(dialogs->alerts().size(), 1);
    QCOMPARE(dialogs->alerts()[0].message, QStringLiteral("Could not open “bad.txt”."));
    QCOMPARE(app->windowControllers().size(), 1);
    QVERIFY(app->windowControllers().first()->appState()->isUntitledAndEmpty());
}

void AppTest::specialFileOpensNothingAndKeepsOtherWindows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Read, it would never end and exhaust memory, taking every window with it.
    QTest::newRow("device") << "device" << "The item is a device, not a regular file.";
    // Opened, it would block the whole program until some writer came.
    QTest::newRow("named pipe") << "pipe" << "The item is a named pipe, not a regular file.";
    // The file made for this row has 1 << 40 bytes, which is 1 TiB.
    QTest::newRow("larger than memory can hold") << "huge" << "The file is too large to open: ";
}

void AppTest::specialFileOpensNothingAndKeepsOtherWindows()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = m_dir->filePath(QStringLiteral("special"));
    // The device is the system's own /dev/zero; the pipe and the huge file are made in the
    // temporary folder. The expected alert takes its file name from the path, so it reads "zero"
    // for the first row and "special" for the other two.
    if (kind == u"device") {
        path = QStringLiteral("/dev/zero");
    } else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 40)); // sparse
    }
    AppDelegate *app = launch({file("work.txt", "saved")});
    AppState *work = app->windowControllers().first()->appState();
    // Gives the failed open something to lose: afterwards this text must still be there and still
    // count as unsaved.
    work->setText(QStringLiteral("unsaved work"));

    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("OK"));
    app->openFileOrFolder(QUrl::fromLocalFile(path));
    QCOMPARE(dialogs->alerts().size(), 1);
    QCOMPARE(dialogs->alerts()[0].message, QStringLiteral("Could not open “%1”.").arg(QFileInfo(path).fileName()));
    // Only the start is compared, so more text may follow the reason, as after "too large to open:
    // ".
    QVERIFY2(dialogs->alerts()[0].informativeText.startsWith(QStringLiteral("ruvo reads UTF-8 text files. ") + reason),
             qPrintable(dialogs->alerts()[0].informativeText));
    QCOMPARE(app->windowControllers().size(), 1);
    QCOMPARE(work->text().toString(), QStringLiteral("unsaved work"));
    QVERIFY(work->isDirty());
}

void AppTest::folderReplacesEmptyWindow()
{
    AppDelegate *app = launch();
    // The QPointer turns null when the controller is destroyed. That may happen after the window
    // has left the list, so the count is checked at once and the destruction is awaited.
    QPointer<MainWindowController> empty = app->windowControllers().first();
    QTRY_VERIFY(empty->window()->isActiveWindow());
    app->openFileOrFolder(QUrl::fromLocalFile(m_dir->path()));
    QCOMPARE(app->windowControllers().size(), 1);
    QVERIFY(app->windowControllers().first()->isFolderWindow());
    QTRY_VERIFY(!empty);
}

void AppTest::folderKeepsWindowWithText()
{
    AppDelegate *app = launch();
    // One line of text is enough to keep the window: the folder gets a second one and the draft
    // stays open.
    app->windowControllers().first()->appState()->setText(QStringLiteral("draft"));
    app->openFolder(QUrl::fromLocalFile(m_dir->path()));
    QCOMPARE(app->windowControllers().size(), 2);
}

void AppTest::sameFolderTwiceBringsItForward()
{
    AppDelegate *app = launch();
    app->openFolder(QUrl::fromLocalFile(m_dir->path()));
    app->openWindow();
    // The added "/." spells the same folder differently, so comparing the two paths as plain text
    // would not find the match.
    app->openFolder(QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/.")));
    // Counts folder windows alone, since the untitled windows opened along the way do not matter
    // here. Each folder window adds 1, because true converts to 1.
    int folders = 0;
    for (MainWindowController *controller : app->windowControllers())
        folders += controller->isFolderWindow();
    QCOMPARE(folders, 1);
}

void AppTest::fileOpensInsideEmptyFolderWindow()
{
    AppDelegate *app = launch();
    app->openFolder(QUrl::fromLocalFile(m_dir->path()));
    MainWindowController *folder = app->windowControllers().last();
    QTRY_VERIFY(folder->window()->isActiveWindow());
    app->openFileOrFolder(file("inside.txt", "in"));
    QCOMPARE(app->windowControllers().size(), 1);
    QCOMPARE(folder->appState()->text().toString(), QStringLiteral("in"));
    QTRY_COMPARE(folder->window()->windowTitle(),
                 QStringLiteral("inside.txt[*] — %1").arg(QFileInfo(m_dir->path()).fileName()));
}

void AppTest::sidebarFileShownElsewhereBringsThatWindow()
{
    const QUrl shown = file("shown.txt", "shown");
    AppDelegate *app = launch({shown});
    MainWindowController *other = app->windowControllers().first();
    MainWindowController *folder = app->openWindow(QUrl::fromLocalFile(m_dir->path()));
    folder->appState()->setText(QStringLiteral("unsaved"));

    // No answers are queued yet because no question is expected: the file already has a window, so
    // the folder window's unsaved text is not at stake.
    app->openFromSidebar(shown, folder);
    QCOMPARE(folder->appState()->text().toString(), QStringLiteral("unsaved"));
    QTRY_VERIFY(other->window()->isActiveWindow());

    // A file nobody shows replaces the folder window's document after the question.
    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("Don’t Save"));
    app->openFromSidebar(file("fresh.txt", "fresh"), folder);
    QCOMPARE(folder->appState()->text().toString(), QStringLiteral("fresh"));
    QCOMPARE(dialogs->alerts().size(), 1);
}

void AppTest::quitStopsAtFirstCancel()
{
    AppDelegate *app = launch();
    // Three windows are open now: the first is empty and has nothing to ask about, the other two
    // are dirty. Cancelling at the second therefore records one alert.
    app->openWindow()->appState()->setText(QStringLiteral("second"));
    app->openWindow()->appState()->setText(QStringLiteral("third"));

    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("Cancel"));
    QVERIFY(!app->applicationShouldTerminate());
    QCOMPARE(dialogs->alerts().size(), 1); // the third window was never asked
    QCOMPARE(app->windowControllers().size(), 3);

    // Forgets the alert recorded so far, so the second walk is counted from zero and gives 2, not
    // 3. The cancelled walk left both texts unsaved, which is why both windows are asked about
    // again.
    dialogs->clear();
    dialogs->answerAlert(QStringLiteral("Don’t Save"));
    dialogs->answerAlert(QStringLiteral("Don’t Save"));
    QVERIFY(app->applicationShouldTerminate());
    QCOMPARE(dialogs->alerts().size(), 2);
}

void AppTest::quitCommandAsksEachDirtyWindowOnce_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("windowsLeft");
    // Every question answered: the windows close without asking again.
    QTest::newRow("Don’t Save to both") << QStringList{"Don’t Save", "Don’t Save"} << 0;
    // Cancel stops the walk before any window closes.
    QTest::newRow("Cancel at the first") << QStringList{"Cancel"} << 3;
}

void AppTest::quitCommandAsksEachDirtyWindowOnce()
{
    QFETCH(QStringList, answers);
    QFETCH(int, windowsLeft);
    // The window with a.txt is clean, so three windows lead to two questions. Answering both
    // leaves 0 windows, while Cancel at the first leaves all 3.
    AppDelegate *app = launch({file("a.txt", "a")});
    app->openWindow()->appState()->setText(QStringLiteral("second"));
    app->openWindow()->appState()->setText(QStringLiteral("third"));

    ScopedScriptedDialogs dialogs;
    for (const QString &answer : answers)
        dialogs->answerAlert(answer);
    QAction *quit = app->mainMenu()->action(QStringLiteral("Quit ruvo"));
    QVERIFY(quit);
    quit->trigger();
    // Gives queued work a turn, so that a repeated question from a closing window would show up in
    // the count below.
    QCoreApplication::processEvents();

    QCOMPARE(dialogs->alerts().size(), answers.size());
    // Both dirty windows are untitled, so a question about the clean a.txt would fail this
    // comparison.
    for (const Alert &alert : dialogs->alerts())
        QCOMPARE(alert.message, QStringLiteral("Do you want to save the changes you made to “untitled”?"));
    QCOMPARE(app->windowControllers().size(), windowsLeft);
}

void AppTest::activationDuringAnAlertWaitsForItsEnd()
{
    const QUrl changed = file("b.txt", "b");
    AppDelegate *app = launch({file("a.txt", "a"), changed});
    app->windowControllers()[0]->appState()->setText(QStringLiteral("a edited"));
    app->windowControllers()[1]->appState()->setText(QStringLiteral("b edited"));

    ScopedScriptedDialogs dialogs;
    // Starts at -1, a count that cannot occur, so the comparison with 1 also fails if the callback
    // never runs.
    qsizetype questionsInside = -1;
    // While the quit walk asks about a.txt, b.txt changes on disk and the
    // application becomes active again.
    dialogs->answerAlert(QStringLiteral("Cancel"), [&] {
        writeFile(changed.toLocalFile(), "b from another app, longer");
        app->applicationDidBecomeActive();
        QCoreApplication::processEvents();
        questionsInside = dialogs->calls().size();
    });
    // Queued for the question that comes after the cancelled quit. The callback above must see 1
    // call, the quit question itself, although b.txt has already changed by then.
    dialogs->answerAlert(QStringLiteral("Keep My Changes"));
    QVERIFY(!app->applicationShouldTerminate());
    QCOMPARE(questionsInside, 1);

    // The check that was put off runs once the alert is gone.
    QTRY_COMPARE(dialogs->alerts().size(), 2);
    QCOMPARE(dialogs->alerts()[1].message, QStringLiteral("“b.txt” was changed by another app."));
    // One more turn with the count still at 2 shows that the delayed check ran once and that
    // a.txt, which did not change on disk, raised no question.
    QCoreApplication::processEvents();
    QCOMPARE(dialogs->alerts().size(), 2);
}

void AppTest::parentStepAfterALinkOpensTheLinkTarget()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("dir/sub")));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("dir/sub")), m_dir->filePath(QStringLiteral("hop"))));
    // hop leads to dir/sub, whose parent is dir, so hop/../notes.txt names this file. Dropping
    // "hop/.." as text would name the decoy instead.
    file("dir/notes.txt", "target");
    file("notes.txt", "decoy");
    AppDelegate *app = launch({QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("hop/../notes.txt")))});
    const AppState *state = app->windowControllers().first()->appState();
    QCOMPARE(state->text().toString(), QStringLiteral("target"));
    // The temporary folder may itself be reached through a link, as on macOS, so the expected
    // folder is given in its resolved form too.
    const QString realDir = QFileInfo(m_dir->filePath(QStringLiteral("dir"))).canonicalFilePath();
    QCOMPARE(state->documentDirectory(), std::optional(QUrl::fromLocalFile(realDir)));
}

void AppTest::linkedMarkdownOpensInFrontAtItsHeading()
{
    const QUrl from = file("from.md", "[to the part](to.md#part-two)\n");
    file("to.md", "# Part one\n\n" + QByteArray("text\n\n").repeated(80) + "# Part two\n\nhere\n");
    AppDelegate *app = launch({from});
    MainWindowController *first = app->windowControllers().first();
    first->appState()->setPreviewMode(true);
    QTRY_VERIFY(first->contentView()->previewView());
    first->contentView()->previewView()->openLink(QUrl(QStringLiteral("to.md#part-two")));

    QTRY_COMPARE(app->windowControllers().size(), 2);
    MainWindowController *second = app->windowControllers().last();
    QCOMPARE(second->appState()->currentFileURL()->fileName(), QStringLiteral("to.md"));
    QTRY_VERIFY(second->window()->isActiveWindow());
    QVERIFY(second->appState()->isPreviewMode());
    // The heading the link names is in view, the first one scrolled away.
    QTRY_VERIFY(second->contentView()->previewView() && second->contentView()->previewView()->verticalScrollBar()->value() > 0);
    MarkdownPreviewView *preview = second->contentView()->previewView();
    QTextCursor cursor(preview->document());
    cursor.setPosition(preview->document()->toPlainText().indexOf(QStringLiteral("here")));
    QVERIFY(preview->viewport()->rect().contains(preview->cursorRect(cursor)));
}

void AppTest::closeAsksAndCancelKeepsWindow()
{
    AppDelegate *app = launch();
    MainWindowController *controller = app->windowControllers().first();
    controller->appState()->setText(QStringLiteral("dirty"));

    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("Cancel"));
    // QWidget::close() returns false when the window refuses the close event, which is how the
    // Cancel answer becomes visible here.
    QVERIFY(!controller->window()->close());
    QCOMPARE(app->windowControllers().size(), 1);

    dialogs->answerAlert(QStringLiteral("Don’t Save"));
    QVERIFY(controller->window()->close());
    // The controller has left the list by the time close() returns, so no waiting is needed.
    QCOMPARE(app->windowControllers().size(), 0);
}

void AppTest::closingTheLastWindow_data()
{
    QTest::addColumn<bool>("quits");
    // Nothing would be left on screen to reach ruvo by.
    QTest::newRow("Linux: quits") << true;
    // The menu bar stays; the Dock's reopen brings a window back.
    QTest::newRow("macOS: keeps running") << false;
}

void AppTest::closingTheLastWindow()
{
    QFETCH(bool, quits);
    AppDelegate *app = launch();
    // Set by hand so that both rows run on any host; the platform names in the row labels do not
    // select anything.
    app->quitsWhenLastWindowCloses = quits;
    // The close has to happen inside the loop, because a request to quit has no effect before
    // exec() runs. The zero timer fires on the loop's first turn.
    QTimer::singleShot(0, app, [app] { app->windowControllers().first()->window()->close(); });
    // Status 0 means the application ended the loop itself. For the row that keeps running, the
    // guard ends it with 42 after the full 2 seconds.
    QCOMPARE(runEventLoop(2000), quits ? 0 : 42);
    QCOMPARE(app->windowControllers().size(), 0);
    if (quits)
        return;

    // With no window left, false brings one back. With that window open, true adds none, so the
    // count is 1 both times.
    app->handleReopen(false);
    QCOMPARE(app->windowControllers().size(), 1);
    app->handleReopen(true);
    QCOMPARE(app->windowControllers().size(), 1);
}

// Opening a second window, and closing one of two, never quits.
void AppTest::closingOneOfTwoWindowsKeepsRunning()
{
    AppDelegate *app = launch();
    app->quitsWhenLastWindowCloses = true;
    app->openWindow();
    QTimer::singleShot(0, app, [app] { app->windowControllers().first()->window()->close(); });
    // The status 42 comes from the guard: 500 ms after the close the loop was still running,
    // although the flag to quit with the last window is set.
    QCOMPARE(runEventLoop(500), 42);
    QCOMPARE(app->windowControllers().size(), 1);
}

// `ruvo` again without files: another untitled window, in front, even
// while one is open.
void AppTest::launchWithoutFilesWhileRunningOpensANewWindow()
{
    if (hostPlatform == HostPlatform::macOS)
        QSKIP("the reopen rule applies there");
    AppDelegate *app = launch();
    MainWindowController *first = app->windowControllers().first();
    app->handleLaunchWithoutFiles();
    QCOMPARE(app->windowControllers().size(), 2);
    MainWindowController *second = app->windowControllers().last();
    QVERIFY(second != first && second->appState()->isUntitledAndEmpty());
    // Activation is awaited first, so that the target controller is compared when the new window
    // is really in front.
    QVERIFY(QTest::qWaitForWindowActive(second->window()));
    QCOMPARE(app->targetController(), second);
}

void AppTest::composeWindowTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // An empty string in the file or folder column stands for none. The expected titles carry no
    // [*], so the placeholder seen in real window titles is added outside composeWindowTitle().
    QTest::newRow("untitled document") << "untitled" << "" << "" << "untitled";
    QTest::newRow("document with file") << "notes.md" << "/tmp/notes.md" << "" << "notes.md";
    QTest::newRow("folder without file") << "untitled" << "" << "/home/me/project" << "project";
    QTest::newRow("folder with file") << "notes.md" << "/home/me/project/notes.md" << "/home/me/project"
                                      << "notes.md — project";
}

void AppTest::composeWindowTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    std::unique_ptr<FolderState> state;
    // No folder gives a null pointer and no file an empty optional. The last row passes both, and
    // "notes.md" with the folder /home/me/project becomes "notes.md — project". The paths only
    // supply names; the test creates none of them.
    if (!folder.isEmpty())
        state = std::make_unique<FolderState>(QUrl::fromLocalFile(folder));
    const std::optional<QUrl> url = file.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(file));
    QCOMPARE(MainWindowController::composeWindowTitle(title, url, state.get()), expected);
}

void AppTest::windowTitleAndEditedMarkFollowDocument()
{
    AppDelegate *app = launch({file("a.txt", "alpha")});
    MainWindowController *controller = app->windowControllers().first();
    QTRY_COMPARE(controller->window()->windowTitle(), QStringLiteral("a.txt[*]"));
    controller->appState()->setText(QStringLiteral("alphax"));
    QTRY_VERIFY(controller->window()->isWindowModified());
    // Going from "alpha" to "alphax" and back clears the mark: it depends on whether the text
    // differs from the saved one, not on whether an edit took place.
    controller->appState()->setText(QStringLiteral("alpha"));
    QTRY_VERIFY(!controller->window()->isWindowModified());
}

void AppTest::windowsCascadeFromKeyWindowOfSameKind()
{
    AppDelegate *app = launch();
    MainWindowController *first = app->windowControllers().first();
    first->bringToFront();
    QTRY_VERIFY(first->window()->isActiveWindow());
    MainWindowController *second = app->openWindow();
    // Position and offset are both in screen coordinates of the window frame: a first window at
    // (100, 80) puts the second at (124, 104).
    QCOMPARE(second->window()->pos(), first->window()->pos() + QPoint(24, 24));

    // From the most recently opened of its kind when the key window is of the other kind.
    MainWindowController *folderA = app->openWindow(QUrl::fromLocalFile(m_dir->path()));
    QCOMPARE(folderA->window()->size(), QSize(960, 600));
    first->bringToFront();
    QTRY_VERIFY(first->window()->isActiveWindow());
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    MainWindowController *folderB = app->openWindow(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("sub"))));
    // An ordinary window is active here, yet the new folder window is placed from folderA, the
    // latest of its own kind.
    QCOMPARE(folderB->window()->pos(), folderA->window()->pos() + QPoint(24, 24));
    MainWindowController *third = app->openWindow();
    // The third window is measured from the first, not from the second, which was opened later.
    // Starting from the second would give an offset of 48 from the first.
    QCOMPARE(third->window()->pos(), first->window()->pos() + QPoint(24, 24));
}

void AppTest::cascadeStaysOnScreenAndStartsAgainTopLeft()
{
    AppDelegate *app = launch();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    bool startedAgain = false;
    // Enough steps to cross the screen's edge at least once.
    const int steps = screen.height() / MainWindowController::cascadeOffset;
    // The number of steps is the screen height divided by the offset: 1080 / 24 gives 45 steps,
    // which together cover the whole height. The loop stops at the first restart.
    for (int i = 0; i < steps && !startedAgain; ++i) {
        QWidget *previous = app->windowControllers().last()->window();
        // Makes the newest window the active one, because the next is placed from the active
        // window of its kind and an older one would hold the cascade back.
        previous->activateWindow();
        QTRY_VERIFY(previous->isActiveWindow());
        QWidget *next = app->openWindow()->window();
        // frameGeometry() includes the title bar and borders, so the whole frame has to fit, not
        // just the content.
        QVERIFY2(screen.contains(next->frameGeometry()), qPrintable(QStringLiteral("window %1").arg(i)));
        // A window that is not one step further must sit exactly in the corner of the available
        // area; any other position fails.
        if (next->pos() != previous->pos() + QPoint(24, 24)) {
            QCOMPARE(next->pos(), screen.topLeft());
            startedAgain = true;
        }
    }
    // Without this check, a cascade that never reached the edge would pass without testing the
    // restart.
    QVERIFY(startedAgain);
}

void AppTest::bringToFrontRestoresAMinimisedWindow()
{
    AppDelegate *app = launch();
    QWidget *window = app->windowControllers().first()->window();
    window->showMinimized();
    // Confirms the starting state; on a platform that ignored the request, the checks below would
    // otherwise prove nothing.
    QVERIFY(window->isMinimized());
    app->windowControllers().first()->bringToFront();
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
}

void AppTest::titlePlaceholderInFileNameIsShownAsIs()
{
    AppDelegate *app = launch({file("x[*].txt", "x")});
    QWidget *window = app->windowControllers().first()->window();
    // The window handle holds the title as the platform receives it, after Qt has resolved its
    // placeholder. A [*] from the file name must survive that step as ordinary text.
    QTRY_COMPARE(window->windowHandle()->title(), QStringLiteral("x[*].txt"));
    app->windowControllers().first()->appState()->setText(QStringLiteral("edited"));
    QTRY_VERIFY(window->isWindowModified());
    QVERIFY(window->windowHandle()->title().startsWith(QStringLiteral("x[*].txt")));
    // Once edited, the title still starts with the full name but is no longer equal to it, since
    // the edited mark has been added.
    QVERIFY(window->windowHandle()->title() != QStringLiteral("x[*].txt"));
}

void AppTest::firstWindowIsCentredAndRemembered()
{
    AppDelegate *app = launch();
    QWidget *window = app->windowControllers().first()->window();
    QCOMPARE(window->size(), QSize(720, 480));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(window->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(window->geometry().center().y() - screen.center().y()) <= 1);

    window->setGeometry(QRect(QPoint(40, 50), QSize(800, 500)));
    window->close();
    m_app.endTest();

    // The next run restores the remembered frame.
    app = launch();
    QCOMPARE(app->windowControllers().first()->window()->geometry(), QRect(QPoint(40, 50), QSize(800, 500)));
    // A cascaded window remembers nothing.
    app->openWindow()->window()->setGeometry(QRect(QPoint(300, 300), QSize(700, 400)));
    QCOMPARE(QSettings().value(QStringLiteral("RuvoMainWindow")).toByteArray(),
             app->windowControllers().first()->window()->saveGeometry());
}

void AppTest::secondInstanceHandsOverPaths()
{
    // The process number in the name keeps test runs at the same time from reaching each other's
    // socket.
    const QString name = QStringLiteral("ruvo-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathsReceived);
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);

    bool handed = false;
    // The receiving side needs this thread's event loop, which QTRY_COMPARE keeps turning, so the
    // sender waits in a thread of its own. Its result is read only after join(), when the thread
    // can no longer write it.
    std::thread second([&] {
        SingleInstance other(name);
        handed = other.handOver({QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/ü.txt")});
    });
    QTRY_COMPARE(received.count(), 1);
    second.join();
    QVERIFY(handed);
    // The space and the non-ASCII letter must arrive unchanged, and the two paths in the order
    // they were sent.
    QCOMPARE(received[0][0].toStringList(), (QStringList{"/tmp/a b.txt", "/tmp/ü.txt"}));

    // An empty list travels the same way but arrives as a reopen request instead of paths.
    std::thread third([&] { SingleInstance(name).handOver({}); });
    QTRY_COMPARE(reopened.count(), 1);
    third.join();
}

void AppTest::staleSocketDoesNotStopStart()
{
    const QString name = QStringLiteral("ruvo-stale-%1").arg(QCoreApplication::applicationPid());
    SingleInstance instance(name);
    // What a crashed instance leaves behind: the socket file with nobody listening.
    QVERIFY(writeFile(instance.serverPath(), QByteArray()));
    // Nobody answers, so the hand-over fails within its 500 ms limit. After that, listen() must
    // succeed although the file still occupies the path.
    QVERIFY(!instance.handOver({QStringLiteral("/tmp/x")}, 500));
    QVERIFY(instance.listen());
}

// Two starts at once: the one whose listen() fails must not remove the
// other's live socket; files sent then must reach the instance that runs.
void AppTest::listeningInstanceIsNeverReplaced()
{
    const QString name = QStringLiteral("ruvo-race-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstance::pathsReceived);
    SingleInstance second(name);
    QVERIFY(!second.listen());

    // Sent after the failed listen(), so its arrival at the first instance shows that the socket
    // there is still the first one's.
    std::thread third([&] { SingleInstance(name).handOver({QStringLiteral("/tmp/x")}, 1000); });
    QTRY_COMPARE(received.count(), 1);
    third.join();
}

void AppTest::secondStartHandsOverToTheFirst()
{
    const QString name = QStringLiteral("ruvo-start-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QCOMPARE(first.start({}), SingleInstance::Role::Running);
    QSignalSpy received(&first, &SingleInstance::pathsReceived);

    // Begins as Running, the wrong answer, so HandedOver can only come from the thread.
    SingleInstance::Role role = SingleInstance::Role::Running;
    std::thread second([&] { role = SingleInstance(name).start({QStringLiteral("/tmp/y")}, 2000); });
    QTRY_COMPARE(received.count(), 1);
    second.join();
    QCOMPARE(role, SingleInstance::Role::HandedOver);
}

// An instance holds the lock from before it listens until it quits; a start
// in that gap waits and never becomes a second running instance.
void AppTest::startWaitsForALockedInstance()
{
    const QString name = QStringLiteral("ruvo-locked-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QCOMPARE(first.start({}), SingleInstance::Role::Running);
    QVERIFY(QFile::remove(first.serverPath())); // as if it had not listened yet
    SingleInstance second(name);
    // The lock is held but no socket exists, so the second start can neither take over nor
    // deliver. It gives up after 300 ms with NoAnswer.
    QCOMPARE(second.start({}, 300), SingleInstance::Role::NoAnswer);
    // Both instances share one name and so one socket path; a file there would mean that the
    // second had begun to listen.
    QVERIFY(!QFileInfo::exists(second.serverPath()));
}

void AppTest::lockOfADeadInstanceIsTakenOver()
{
    const QString name = QStringLiteral("ruvo-dead-%1").arg(QCoreApplication::applicationPid());
    SingleInstance instance(name);
    // What a crashed instance leaves: its lock, naming a process that is gone.
    QProcess gone;
    // The program "true" exits at once. Its process number is read before waitForFinished(),
    // because QProcess reports 0 once the process has ended.
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    // The lock file has three lines: process number, application name and host name. The host must
    // be this machine, since a process number can only be looked up on the host it belongs to.
    QVERIFY(writeFile(instance.lockPath(),
                      QByteArray::number(pid) + "\nruvo\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    QCOMPARE(instance.start({}, 2000), SingleInstance::Role::Running);
}

// The macro creates the QApplication that the windows need and runs the tests. A class with
// Q_OBJECT in a .cpp file also needs its generated code included after it, hence the .moc line
// below.
QTEST_MAIN(AppTest)
#include "tst_app.moc"
