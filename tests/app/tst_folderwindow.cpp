#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "config/RuvoConfig.h"
#include "document/AppState.h"
#include "editor/RuvoTextView.h"
#include "sidebar/FileTreeModel.h"
#include "sidebar/FolderLayout.h"
#include "sidebar/FolderState.h"
#include "sidebar/FolderWatcher.h"
#include "sidebar/SidebarView.h"
#include "views/ContentView.h"

#include "AppFixture.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <memory>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace ruvo;
using ruvo::test::ScopedScriptedDialogs;
using ruvo::test::readFile;
using ruvo::test::writeFile;

// Folder windows from end to end: the sidebar a person clicks, the routing
// behind it, and the tree kept in step with the disk.
class FolderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openFolderCommandReplacesAnEmptyWindow();
    void choosingAFileOpensItInPlace();
    void choosingAFileAnotherWindowShowsBringsThatWindow();
    void editedMarkFollowsTheFileName_data();
    void editedMarkFollowsTheFileName();
    void dirtyDocumentAsksFirst_data();
    void dirtyDocumentAsksFirst();
    void relistingKeepsTheDocument_data();
    void relistingKeepsTheDocument();
    void fileWrittenElsewhereAppearsWhileActive();
    void nameThatIsNotUtf8OpensAndSavesByItsBytes();
    void savingANewFileIntoASubfolderShowsIt();
    void becomingActiveRelistsEveryFolderTree();
    void sidebarCommandHidesTheSidebarAndKeepsTheTree();

private:
    // A launched application with one folder window on the project, in front.
    MainWindowController *openProject();
    SidebarView *sidebar(const MainWindowController *window) const
    {
        return window->contentView()->sidebarView();
    }
    QModelIndex row(const MainWindowController *window, const QString &relative) const;
    void click(const MainWindowController *window, const QString &relative) const;
    // The highlighted row below the project, or nothing.
    QString selected(const MainWindowController *window) const;
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(m_project->filePath(relative)); }
    QString projectName() const { return QFileInfo(m_project->path()).fileName(); }

    AppDelegate *app() const { return m_app.delegate(); }

    ruvo::test::AppFixture m_app;
    std::unique_ptr<QTemporaryDir> m_project;
};

void FolderWindowTest::init()
{
    m_app.beginTest();
    m_project = std::make_unique<QTemporaryDir>();
    writeFile(m_project->filePath(QStringLiteral("a.txt")), "alpha");
    writeFile(m_project->filePath(QStringLiteral("b.txt")), "beta");
    QDir().mkpath(m_project->filePath(QStringLiteral("sub")));
    m_app.launch();
}

void FolderWindowTest::cleanup()
{
    // A test may have changed the exclusion patterns of the shared store.
    QFile::remove(configURL().toLocalFile());
    ConfigStore::shared().reload(ConfigStore::Force::No);
    m_app.endTest();
    m_project.reset();
}

MainWindowController *FolderWindowTest::openProject()
{
    app()->openFolder(QUrl::fromLocalFile(m_project->path()));
    MainWindowController *window = app()->windowControllers().last();
    [&] { QTRY_VERIFY(window->window()->isActiveWindow()); }();
    return window;
}

// Walks down from the folder's root one name at a time: for sub/new.txt it finds the child named
// sub, then new.txt among that node's children. A name that is not found gives a null node, which
// callers see as an invalid index. Only nodes already in the tree are searched, so a file new on
// disk stays unknown until its folder is listed again.
QModelIndex FolderWindowTest::row(const MainWindowController *window, const QString &relative) const
{
    const FileTreeModel *model = sidebar(window)->model();
    return model->indexOf([&]() -> const FileNode * {
        const FileNode *node = window->folder()->root();
        for (const QString &name : relative.split(u'/')) {
            const FileNode *next = nullptr;
            for (const FileNode *child : node->children().value_or(QList<FileNode *>()))
                if (child->name() == name)
                    next = child;
            if (!next)
                return nullptr;
            node = next;
        }
        return node;
    }());
}

// Clicks the middle of the row's rectangle. The click goes to the viewport because visualRect() is
// in viewport coordinates. A row that is not in the tree fails the check and nothing is clicked.
void FolderWindowTest::click(const MainWindowController *window, const QString &relative) const
{
    const QModelIndex index = row(window, relative);
    QVERIFY2(index.isValid(), qPrintable(relative));
    QTreeView *tree = sidebar(window)->treeView();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

QString FolderWindowTest::selected(const MainWindowController *window) const
{
    const QModelIndexList rows = sidebar(window)->treeView()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    // Gives the same form that row() takes: a highlighted new.txt inside sub reads sub/new.txt.
    return QDir(m_project->path()).relativeFilePath(rows.first().data(FileTreeModel::URLRole).toUrl().toLocalFile());
}

void FolderWindowTest::openFolderCommandReplacesAnEmptyWindow()
{
    const QPointer<MainWindowController> empty = app()->windowControllers().first();
    QTRY_VERIFY(empty->window()->isActiveWindow());
    ScopedScriptedDialogs dialogs;
    dialogs->answerOpenPanel({QUrl::fromLocalFile(m_project->path())});
    QVERIFY(m_app.trigger(QStringLiteral("Open Folder…")));

    QCOMPARE(app()->windowControllers().size(), 1);
    MainWindowController *window = app()->windowControllers().first();
    QVERIFY(window->isFolderWindow());
    QTRY_VERIFY(!empty);
    // The window opens on the folder's tree and an empty editor.
    QVERIFY(sidebar(window)->isVisible());
    QVERIFY(row(window, QStringLiteral("sub")).isValid());
    QVERIFY(row(window, QStringLiteral("a.txt")).isValid());
    QVERIFY(window->appState()->isUntitledAndEmpty());
    QTRY_COMPARE(window->window()->windowTitle(), projectName() + QStringLiteral("[*]"));
}

void FolderWindowTest::choosingAFileOpensItInPlace()
{
    MainWindowController *window = openProject();
    click(window, QStringLiteral("a.txt"));
    QTRY_COMPARE(window->appState()->text().toString(), QStringLiteral("alpha"));
    QCOMPARE(app()->windowControllers().size(), 1);
    QCOMPARE(window->appState()->currentFileURL(), url(QStringLiteral("a.txt")));
    QTRY_COMPARE(window->window()->windowTitle(), QStringLiteral("a.txt[*] — %1").arg(projectName()));
    QCOMPARE(selected(window), QStringLiteral("a.txt"));
    // Typing goes to the text, and the edited mark follows the file's name.
    QTRY_VERIFY(window->contentView()->editorView()->textView()->hasFocus());
    app()->mainMenu()->validate();
    QVERIFY(app()->mainMenu()->action(QStringLiteral("Select All"))->isEnabled());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(window->appState()->text().toString(), QStringLiteral("xalpha"));
    QTRY_COMPARE(window->window()->windowHandle()->title(), QStringLiteral("a.txt* — %1").arg(projectName()));
}

void FolderWindowTest::choosingAFileAnotherWindowShowsBringsThatWindow()
{
    app()->openFileOrFolder(url(QStringLiteral("b.txt")));
    MainWindowController *other = app()->windowControllers().first();
    MainWindowController *window = openProject();
    click(window, QStringLiteral("a.txt"));
    QTRY_COMPARE(window->appState()->text().toString(), QStringLiteral("alpha"));

    click(window, QStringLiteral("b.txt"));
    QTRY_VERIFY(other->window()->isActiveWindow());
    QCOMPARE(window->appState()->currentFileURL(), url(QStringLiteral("a.txt")));
    QCOMPARE(window->appState()->text().toString(), QStringLiteral("alpha"));
    QTRY_COMPARE(selected(window), QStringLiteral("a.txt"));
}

void FolderWindowTest::editedMarkFollowsTheFileName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");

    QTest::newRow("plain names") << "flat" << "note-6.txt";
    // Qt would read "[*]" as the place of the mark.
    QTest::newRow("names holding [*]") << "p[*]" << "x[*].txt";
}

void FolderWindowTest::editedMarkFollowsTheFileName()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QVERIFY(QDir(m_project->path()).mkdir(folder));
    QVERIFY(writeFile(m_project->filePath(folder + u'/' + file), "text"));
    app()->openFolder(QUrl::fromLocalFile(m_project->filePath(folder)));
    MainWindowController *window = app()->windowControllers().last();
    QTRY_VERIFY(window->window()->isActiveWindow());
    const QModelIndex index = sidebar(window)->model()->index(0, 0);
    QCOMPARE(index.data().toString(), file);
    QTreeView *tree = sidebar(window)->treeView();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());

    QTRY_COMPARE(window->window()->windowHandle()->title(), QStringLiteral("%1 — %2").arg(file, folder));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTRY_COMPARE(window->window()->windowHandle()->title(), QStringLiteral("%1* — %2").arg(file, folder));
}

// Each row gives the button pressed, the file shown afterwards and the bytes left in a.txt. Save
// and Don’t Save both end on b.txt, but only Save turns alpha on disk into alpha edited.
void FolderWindowTest::dirtyDocumentAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("aOnDisk");

    QTest::newRow("Cancel leaves everything") << "Cancel" << "a.txt" << QByteArray("alpha");
    QTest::newRow("Don’t Save opens the file") << "Don’t Save" << "b.txt" << QByteArray("alpha");
    QTest::newRow("Save writes, then opens") << "Save" << "b.txt" << QByteArray("alpha edited");
}

void FolderWindowTest::dirtyDocumentAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    QFETCH(QByteArray, aOnDisk);
    MainWindowController *window = openProject();
    click(window, QStringLiteral("a.txt"));
    QTRY_COMPARE(window->appState()->text().toString(), QStringLiteral("alpha"));
    window->appState()->setText(QStringLiteral("alpha edited"));

    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(answer);
    click(window, QStringLiteral("b.txt"));
    QTRY_COMPARE(dialogs->alerts().size(), 1);
    QCOMPARE(dialogs->alerts().first().message, QStringLiteral("Do you want to save the changes you made to “a.txt”?"));

    QTRY_COMPARE(selected(window), shown);
    QCOMPARE(window->appState()->currentFileURL(), url(shown));
    // Only Cancel stays on a.txt and so keeps the unsaved edit; in the other rows the window holds
    // the unchanged text of b.txt.
    QCOMPARE(window->appState()->isDirty(), shown == QLatin1String("a.txt"));
    QCOMPARE(window->appState()->text().toString(),
             shown == QLatin1String("a.txt") ? QStringLiteral("alpha edited") : QStringLiteral("beta"));
    QCOMPARE(readFile(m_project->filePath(QStringLiteral("a.txt"))), aOnDisk);
}

void FolderWindowTest::relistingKeepsTheDocument_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("dirty");

    for (const char *change : {"renamed", "deleted", "replaced by a folder", "excluded by a new pattern"}) {
        QTest::addRow("%s, clean", change) << QString::fromLatin1(change) << false;
        QTest::addRow("%s, dirty", change) << QString::fromLatin1(change) << true;
    }
}

// Another program takes the shown file's row away while ruvo is in the
// background; coming back re-lists the tree.
void FolderWindowTest::relistingKeepsTheDocument()
{
    QFETCH(QString, change);
    QFETCH(bool, dirty);
    MainWindowController *window = openProject();
    AppState *state = window->appState();
    click(window, QStringLiteral("a.txt"));
    QTRY_COMPARE(state->text().toString(), QStringLiteral("alpha"));
    const QString text = dirty ? QStringLiteral("alpha edited") : QStringLiteral("alpha");
    state->setText(text);
    const QString a = m_project->filePath(QStringLiteral("a.txt"));

    ScopedScriptedDialogs dialogs;
    if (change == QLatin1String("renamed"))
        QVERIFY(QFile::rename(a, m_project->filePath(QStringLiteral("moved.txt"))));
    if (change == QLatin1String("deleted") || change == QLatin1String("replaced by a folder"))
        QVERIFY(QFile::remove(a));
    if (change == QLatin1String("replaced by a folder"))
        QVERIFY(QDir().mkdir(a));
    if (change == QLatin1String("excluded by a new pattern"))
        QVERIFY(writeFile(configURL().toLocalFile(), "{ sidebarExclude: ['a.*'] }"));
    app()->applicationDidBecomeActive();
    QTest::qWait(2 * FolderWatcher::kSettleMilliseconds);

    QVERIFY(!row(window, QStringLiteral("a.txt")).isValid() || QFileInfo(a).isDir());
    QVERIFY(dialogs->calls().isEmpty());
    QCOMPARE(app()->windowControllers().size(), 1);
    QCOMPARE(state->currentFileURL(), url(QStringLiteral("a.txt")));
    QCOMPARE(state->text().toString(), text);
    QCOMPARE(state->isDirty(), dirty);
    QCOMPARE(selected(window), QString());

    if (!dirty)
        return;
    if (change == QLatin1String("replaced by a folder")) {
        // Nothing is written over the folder; the edits go where the user says.
        dialogs->answerAlert(QStringLiteral("OK"));
        dialogs->answerSavePanel(url(QStringLiteral("kept.txt")));
        QVERIFY(m_app.trigger(QStringLiteral("Save")));
        QCOMPARE(dialogs->alerts().size(), 1);
        QVERIFY(QFileInfo(a).isDir());
        QCOMPARE(readFile(m_project->filePath(QStringLiteral("kept.txt"))), text.toUtf8());
        return;
    }
    QVERIFY(m_app.trigger(QStringLiteral("Save")));
    QCOMPARE(readFile(a), text.toUtf8());
    QVERIFY(!state->isDirty());
    if (change == QLatin1String("renamed"))
        QCOMPARE(readFile(m_project->filePath(QStringLiteral("moved.txt"))), QByteArray("alpha"));
}

void FolderWindowTest::fileWrittenElsewhereAppearsWhileActive()
{
    MainWindowController *window = openProject();
    click(window, QStringLiteral("sub"));
    writeFile(m_project->filePath(QStringLiteral("sub/built.txt")), "x");
    writeFile(m_project->filePath(QStringLiteral("top.txt")), "x");
    QVERIFY(window->window()->isActiveWindow());
    QTRY_VERIFY(row(window, QStringLiteral("sub/built.txt")).isValid());
    QTRY_VERIFY(row(window, QStringLiteral("top.txt")).isValid());
}

void FolderWindowTest::nameThatIsNotUtf8OpensAndSavesByItsBytes()
{
    const QByteArray raw = QFile::encodeName(m_project->path()) + "/caf\xe9.txt";
    // QTemporaryDir cannot remove what it cannot name.
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });
    {
        std::FILE *file = std::fopen(raw.constData(), "wb");
        QVERIFY(file);
        std::fputs("old bytes", file);
        std::fclose(file);
    }
    MainWindowController *window = openProject();
    const QString name = QStringLiteral("caf\uFFFD.txt");
    QModelIndex index;
    const QAbstractItemModel *model = sidebar(window)->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == name)
            index = model->index(r, 0);
    QVERIFY(index.isValid());
    QTreeView *tree = sidebar(window)->treeView();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    QTRY_COMPARE(window->appState()->text().toString(), QStringLiteral("old bytes"));
    QTRY_COMPARE(window->window()->windowTitle(), QStringLiteral("%1[*] — %2").arg(name, projectName()));

    window->appState()->setText(QStringLiteral("new bytes"));
    QVERIFY(m_app.trigger(QStringLiteral("Save")));
    QVERIFY(!window->appState()->isDirty());
    QFile saved;
    const int fd = ::open(raw.constData(), O_RDONLY);
    QVERIFY(fd >= 0 && saved.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(saved.readAll(), QByteArray("new bytes"));
    // Nothing was written under the name as shown.
    QVERIFY(!QFileInfo::exists(m_project->filePath(name)));
}

void FolderWindowTest::savingANewFileIntoASubfolderShowsIt()
{
    MainWindowController *window = openProject();
    click(window, QStringLiteral("sub"));
    QVERIFY(window->folder()->root()->children()->first()->isExpanded());
    window->appState()->setText(QStringLiteral("new text"));

    ScopedScriptedDialogs dialogs;
    dialogs->answerSavePanel(url(QStringLiteral("sub/new.txt")));
    QVERIFY(m_app.trigger(QStringLiteral("Save")));

    // Listed inside the save itself; highlighted once the view recomposes.
    QVERIFY(row(window, QStringLiteral("sub/new.txt")).isValid());
    QTRY_COMPARE(selected(window), QStringLiteral("sub/new.txt"));
    QTRY_COMPARE(window->window()->windowTitle(), QStringLiteral("new.txt[*] — %1").arg(projectName()));

    // A save outside the folder leaves its tree alone.
    QTemporaryDir elsewhere;
    const FileNode *sub = window->folder()->root()->children()->first();
    const QList<FileNode *> before = *sub->children();
    writeFile(m_project->filePath(QStringLiteral("sub/later.txt")), "later");
    dialogs->answerSavePanel(QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("out.txt"))));
    window->appState()->saveAs(window->window());
    QCOMPARE(*sub->children(), before);
}

void FolderWindowTest::becomingActiveRelistsEveryFolderTree()
{
    MainWindowController *window = openProject();
    click(window, QStringLiteral("sub"));
    writeFile(m_project->filePath(QStringLiteral("sub/from-elsewhere.txt")), "x");
    QFile::remove(m_project->filePath(QStringLiteral("b.txt")));
    QVERIFY(!row(window, QStringLiteral("sub/from-elsewhere.txt")).isValid());

    app()->applicationDidBecomeActive();
    QVERIFY(row(window, QStringLiteral("sub/from-elsewhere.txt")).isValid());
    QVERIFY(!row(window, QStringLiteral("b.txt")).isValid());
}

void FolderWindowTest::sidebarCommandHidesTheSidebarAndKeepsTheTree()
{
    MainWindowController *window = openProject();
    writeFile(m_project->filePath(QStringLiteral("sub/inner.txt")), "inner");
    click(window, QStringLiteral("sub"));
    const QAction *sidebarItem = app()->mainMenu()->action(QStringLiteral("Sidebar"));
    QVERIFY(sidebarItem->isChecked());

    QVERIFY(m_app.trigger(QStringLiteral("Sidebar")));
    QVERIFY(!sidebar(window));
    QTRY_VERIFY(!sidebarItem->isChecked());
    // The editor area takes the whole width.
    QCOMPARE(window->contentView()->editorStack()->width(), window->contentView()->folderLayout()->width());

    QVERIFY(m_app.trigger(QStringLiteral("Sidebar")));
    QTRY_VERIFY(sidebarItem->isChecked());
    QVERIFY(sidebar(window)->treeView()->isExpanded(row(window, QStringLiteral("sub"))));
    QVERIFY(row(window, QStringLiteral("sub/inner.txt")).isValid());
}

QTEST_MAIN(FolderWindowTest)
#include "tst_folderwindow.moc"
