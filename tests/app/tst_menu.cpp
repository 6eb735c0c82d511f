#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindowController.h"
#include "document/AppState.h"
#include "editor/MacEditorView.h"
#include "editor/RuvoTextView.h"
#include "sidebar/FolderState.h"
#include "views/ContentView.h"

#include "AppFixture.h"
#include "ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>

#include <memory>

using namespace ruvo;
using ruvo::test::ScopedScriptedDialogs;

class MenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuBarLayout_data();
    void menuBarLayout();
    void saveWithNoWindowOpensOneAndItsPanel();
    void modeItemsWithNoWindow();
    void sidebarFollowsWindowKind();
    void previewDisablesLineNumbers();
    void searchTogglesBarButNotCheckMarks();
    void keyEquivalentsReachTheirCommands();
    void editCommandsReachFocusedText();
    void editItemsEnabledAsTheFocusedViewAllows_data();
    void editItemsEnabledAsTheFocusedViewAllows();
    void documentOpensTheGuideReadOnly();
    void buyMeCoffeeFollowsTheBuild();
    void supportPageURL_data();
    void supportPageURL();
    void iconsAreSharpAtEveryScreenScale();

private:
    AppDelegate *app() const { return m_app.delegate(); }
    QAction *item(const QString &title) const { return app()->mainMenu()->action(title); }

    ruvo::test::AppFixture m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void MenuTest::init()
{
    m_app.beginTest();
    m_dir = std::make_unique<QTemporaryDir>();
    m_app.launch();
}

void MenuTest::cleanup()
{
    m_app.endTest();
}

// Each row lists one menu's whole contents in order, so adding, moving or renaming an item calls
// for a change here. An item is its text, a bar and its shortcut, as in New|Ctrl+N; without a
// shortcut it ends in the bar, as in Export|.
void MenuTest::menuBarLayout_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items"); // "-" is a separator; "title|shortcut"
    QTest::newRow("application") << "ruvo"
                                 << QStringList{"About ruvo|", "-", "Open Config|Ctrl+,", "-", "Quit ruvo|Ctrl+Q"};
    QTest::newRow("File") << "File"
                          << QStringList{"New|Ctrl+N", "Open…|Ctrl+O", "Open Folder…|Ctrl+Shift+O", "Save|Ctrl+S",
                                         "-", "Export|"};
    QTest::newRow("Edit") << "Edit"
                          << QStringList{"Undo|Ctrl+Z", "Redo|Ctrl+Shift+Z", "-", "Cut|Ctrl+X", "Copy|Ctrl+C",
                                         "Paste|Ctrl+V", "Select All|Ctrl+A", "-", "Search|Ctrl+F", "-",
                                         "Shift Right|Ctrl+]", "Shift Left|Ctrl+["};
    QTest::newRow("Mode") << "Mode" << QStringList{"Markdown Preview|Ctrl+M", "Line Numbers|Ctrl+L", "Sidebar|Ctrl+0"};
    QTest::newRow("Support") << "Support" << QStringList{"Document|", "Buy Me Coffee|"};
}

void MenuTest::menuBarLayout()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    const QList<QMenu *> &menus = app()->mainMenu()->menus();
    QStringList titles;
    for (QMenu *m : menus)
        titles << m->title();
    QCOMPARE(titles, (QStringList{"ruvo", "File", "Edit", "Mode", "Support"}));

    QMenu *found = menus[titles.indexOf(menu)];
    QStringList actual;
    for (QAction *action : found->actions())
        actual << (action->isSeparator() ? QStringLiteral("-")
                                         : action->text() + QLatin1Char('|') + action->shortcut().toString());
    QCOMPARE(actual, items);
}

void MenuTest::saveWithNoWindowOpensOneAndItsPanel()
{
    app()->windowControllers().first()->window()->close();
    QCOMPARE(app()->windowControllers().size(), 0);

    ScopedScriptedDialogs dialogs;
    dialogs->answerSavePanel(std::nullopt);
    QVERIFY(m_app.trigger(QStringLiteral("Save")));
    QCOMPARE(app()->windowControllers().size(), 1);
    QCOMPARE(dialogs->calls().size(), 1);
    QVERIFY(std::holds_alternative<test::ScriptedDialogs::SaveCall>(dialogs->calls().first()));
}

void MenuTest::modeItemsWithNoWindow()
{
    app()->windowControllers().first()->window()->close();
    app()->mainMenu()->validate();
    QVERIFY(!item(QStringLiteral("Sidebar"))->isEnabled());
    QVERIFY(item(QStringLiteral("Line Numbers"))->isEnabled());

    QVERIFY(m_app.trigger(QStringLiteral("Line Numbers")));
    QCOMPARE(app()->windowControllers().size(), 1);
    QVERIFY(app()->windowControllers().first()->appState()->showLineNumbers());
    QTRY_VERIFY(item(QStringLiteral("Line Numbers"))->isChecked());
}

void MenuTest::sidebarFollowsWindowKind()
{
    MainWindowController *document = app()->windowControllers().first();
    document->bringToFront();
    QTRY_VERIFY(document->window()->isActiveWindow());
    app()->mainMenu()->validate();
    QVERIFY(!item(QStringLiteral("Sidebar"))->isEnabled());

    MainWindowController *folder = app()->openWindow(QUrl::fromLocalFile(m_dir->path()));
    folder->bringToFront();
    QTRY_VERIFY(folder->window()->isActiveWindow());
    app()->mainMenu()->validate();
    QVERIFY(item(QStringLiteral("Sidebar"))->isEnabled());
    QVERIFY(item(QStringLiteral("Sidebar"))->isChecked());
    QVERIFY(m_app.trigger(QStringLiteral("Sidebar")));
    QVERIFY(!folder->folder()->showSidebar());
    QVERIFY(!item(QStringLiteral("Sidebar"))->isChecked());

    // The check marks follow the key window.
    document->bringToFront();
    QTRY_VERIFY(document->window()->isActiveWindow());
    QTRY_VERIFY(!item(QStringLiteral("Sidebar"))->isChecked());
}

void MenuTest::previewDisablesLineNumbers()
{
    AppState *state = app()->windowControllers().first()->appState();
    QVERIFY(m_app.trigger(QStringLiteral("Markdown Preview")));
    QVERIFY(state->isPreviewMode());
    QVERIFY(item(QStringLiteral("Markdown Preview"))->isChecked());
    app()->mainMenu()->validate();
    QVERIFY(!item(QStringLiteral("Line Numbers"))->isEnabled());
    app()->lineNumbersItem->trigger(); // a disabled item does nothing
    QVERIFY(!state->showLineNumbers());

    QVERIFY(m_app.trigger(QStringLiteral("Markdown Preview")));
    app()->mainMenu()->validate();
    QVERIFY(item(QStringLiteral("Line Numbers"))->isEnabled());
}

void MenuTest::searchTogglesBarButNotCheckMarks()
{
    MainWindowController *controller = app()->windowControllers().first();
    controller->bringToFront();
    QTRY_VERIFY(controller->window()->isActiveWindow());
    AppState *state = controller->appState();
    QVERIFY(m_app.trigger(QStringLiteral("Search")));
    QVERIFY(state->showSearchBar());
    // The shown bar takes the keys.
    SearchBarView *bar = controller->contentView()->searchBar();
    QTRY_VERIFY(bar->hasFieldFocus());
    auto *field = bar->findChild<QLineEdit *>();
    QVERIFY(field);
    QTest::keyClicks(field, QStringLiteral("hello"));
    QTRY_COMPARE(state->searchText(), QStringLiteral("hello"));

    // From the text, the command brings the keys back to the field, with its
    // text selected; from the field it hides the bar.
    RuvoTextView *text = controller->contentView()->editorView()->textView();
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    QVERIFY(m_app.trigger(QStringLiteral("Search")));
    QVERIFY(state->showSearchBar());
    QVERIFY(bar->hasFieldFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("hello"));
    QVERIFY(m_app.trigger(QStringLiteral("Search")));
    QVERIFY(!state->showSearchBar());
    for (QAction *mode : {app()->markdownPreviewItem, app()->lineNumbersItem, app()->sidebarItem})
        QVERIFY(!mode->isChecked());
}

void MenuTest::keyEquivalentsReachTheirCommands()
{
    QWidget *window = app()->windowControllers().first()->window();
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());

    ScopedScriptedDialogs dialogs;
    dialogs->answerOpenPanel({});
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    dialogs->answerOpenPanel({});
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs->calls().size(), 2);
    const auto folderPanel = std::get<test::ScriptedDialogs::OpenCall>(dialogs->calls()[0]).panel;
    QVERIFY(folderPanel.canChooseDirectories && !folderPanel.canChooseFiles && !folderPanel.allowsMultipleSelection);
    QCOMPARE(folderPanel.prompt, QStringLiteral("Open Folder"));
    const auto filePanel = std::get<test::ScriptedDialogs::OpenCall>(dialogs->calls()[1]).panel;
    QVERIFY(filePanel.canChooseFiles && !filePanel.canChooseDirectories && filePanel.allowsMultipleSelection);

    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(app()->windowControllers().size(), 2);
}

void MenuTest::editCommandsReachFocusedText()
{
    MainWindowController *controller = app()->windowControllers().first();
    controller->appState()->setText(QStringLiteral("hello world"));
    controller->bringToFront();
    QTRY_VERIFY(controller->window()->isActiveWindow());
    auto *text = qobject_cast<RuvoTextView *>(QApplication::focusWidget());
    QVERIFY(text);
    QVERIFY(m_app.trigger(QStringLiteral("Select All")));
    QCOMPARE(text->selectedText(), QStringLiteral("hello world"));
    QVERIFY(m_app.trigger(QStringLiteral("Cut")));
    QTRY_COMPARE(controller->appState()->text().toString(), QString());
    QVERIFY(m_app.trigger(QStringLiteral("Undo")));
    QTRY_COMPARE(controller->appState()->text().toString(), QStringLiteral("hello world"));

    // The line commands reach the text view too, and name their undo step.
    QVERIFY(m_app.trigger(QStringLiteral("Shift Right")));
    QTRY_COMPARE(controller->appState()->text().toString(), QStringLiteral("\thello world"));
    app()->mainMenu()->validate();
    QCOMPARE(item(QStringLiteral("Undo"))->text(), QStringLiteral("Undo Shift Right"));
    QVERIFY(m_app.trigger(QStringLiteral("Shift Left")));
    QTRY_COMPARE(controller->appState()->text().toString(), QStringLiteral("hello world"));
    QVERIFY(m_app.trigger(QStringLiteral("Undo")));
    QVERIFY(m_app.trigger(QStringLiteral("Undo")));
    QTRY_COMPARE(controller->appState()->text().toString(), QStringLiteral("hello world"));
    app()->mainMenu()->validate();
    QCOMPARE(item(QStringLiteral("Undo"))->text(), QStringLiteral("Undo"));
    QCOMPARE(item(QStringLiteral("Redo"))->text(), QStringLiteral("Redo Shift Right"));
    QVERIFY(m_app.trigger(QStringLiteral("Redo")));
    QTRY_COMPARE(controller->appState()->text().toString(), QStringLiteral("\thello world"));
    app()->mainMenu()->validate();
    QCOMPARE(item(QStringLiteral("Redo"))->text(), QStringLiteral("Redo Shift Left"));
}

void MenuTest::editItemsEnabledAsTheFocusedViewAllows_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("enabled"); // of the Edit items that depend on the view
    // Nothing typed and nothing selected: nothing to undo, cut or copy.
    QTest::newRow("fresh editor") << "fresh" << QStringList{"Paste", "Select All", "Shift Right", "Shift Left"};
    QTest::newRow("selection") << "select"
                               << QStringList{"Cut", "Copy", "Paste", "Select All", "Shift Right", "Shift Left"};
    QTest::newRow("after typing") << "type"
                                  << QStringList{"Undo", "Paste", "Select All", "Shift Right", "Shift Left"};
    QTest::newRow("after undo") << "undo" << QStringList{"Redo", "Paste", "Select All", "Shift Right", "Shift Left"};
    // The text view's context menu agrees with the Edit menu, also here.
    QTest::newRow("empty text") << "empty" << QStringList{"Paste", "Select All", "Shift Right", "Shift Left"};
    // The read-only preview copies but takes no edit.
    QTest::newRow("preview with selection") << "preview" << QStringList{"Copy", "Select All"};
}

void MenuTest::editItemsEnabledAsTheFocusedViewAllows()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, enabled);
    MainWindowController *controller = app()->windowControllers().first();
    controller->appState()->setText(QStringLiteral("hello world"));
    controller->bringToFront();
    QTRY_VERIFY(controller->window()->isActiveWindow());
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    QTRY_VERIFY(qobject_cast<RuvoTextView *>(QApplication::focusWidget()));
    auto *text = qobject_cast<RuvoTextView *>(QApplication::focusWidget());

    if (setup == QStringLiteral("empty"))
        text->replaceText(QString());
    if (setup == QStringLiteral("select"))
        text->selectAll();
    if (setup == QStringLiteral("type") || setup == QStringLiteral("undo"))
        QTest::keyClicks(text, QStringLiteral("x"));
    if (setup == QStringLiteral("undo"))
        text->undo();
    if (setup == QStringLiteral("preview")) {
        QVERIFY(m_app.trigger(QStringLiteral("Markdown Preview")));
        QTRY_VERIFY(controller->contentView()->previewView());
        QTextBrowser *preview = controller->contentView()->previewView();
        preview->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), preview);
        preview->selectAll();
    }

    app()->mainMenu()->validate();
    QStringList actual;
    for (const char *title : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Shift Right", "Shift Left"})
        if (item(QString::fromUtf8(title))->isEnabled())
            actual << QString::fromUtf8(title);
    QCOMPARE(actual, enabled);

    if (text != QApplication::focusWidget())
        return;
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, text->viewport()->mapToGlobal(at));
    QApplication::sendEvent(text->viewport(), &event);
    QMenu *menu = text->findChild<QMenu *>();
    QVERIFY(menu);
    QStringList contextEnabled;
    for (QAction *action : menu->actions()) {
        if (action->isEnabled() && !action->isSeparator() && action->text() != QStringLiteral("Delete"))
            contextEnabled << action->text();
    }
    menu->close();
    actual.removeAll(QStringLiteral("Shift Right"));
    actual.removeAll(QStringLiteral("Shift Left"));
    QCOMPARE(contextEnabled, actual);
}

// The guide ships with ruvo: it opens in a window of its own, in the
// preview, and can be read but not changed or saved.
void MenuTest::documentOpensTheGuideReadOnly()
{
    ScopedScriptedDialogs dialogs;
    QVERIFY(m_app.trigger(QStringLiteral("Document")));
    QCOMPARE(app()->windowControllers().size(), 1); // the empty launch window is reused
    MainWindowController *guide = app()->windowControllers().first();
    AppState *state = guide->appState();
    QCOMPARE(state->windowTitle(), QStringLiteral("ruvo Guide"));
    QVERIFY(state->text().toString().startsWith(QStringLiteral("# ruvo guide\n")));
    QVERIFY(state->isPreviewMode() && state->isReadOnly && !state->isDirty());
    QVERIFY(dialogs->calls().isEmpty());

    app()->openWindow()->bringToFront();
    QVERIFY(m_app.trigger(QStringLiteral("Document")));
    QCOMPARE(app()->windowControllers().size(), 2);
    QTRY_COMPARE(app()->targetController(), guide);

    // The raw Markdown stays read-only, and there is nothing to save.
    QVERIFY(m_app.trigger(QStringLiteral("Markdown Preview")));
    QTRY_VERIFY(guide->contentView()->editorView());
    QVERIFY(guide->contentView()->editorView()->textView()->isReadOnly());
    app()->mainMenu()->validate();
    QVERIFY(!item(QStringLiteral("Save"))->isEnabled());
    QVERIFY(dialogs->calls().isEmpty());
}

// Listed always; enabled only when the build names a page that can exist.
void MenuTest::buyMeCoffeeFollowsTheBuild()
{
    ScopedScriptedDialogs dialogs;
    app()->mainMenu()->validate();
    const std::optional<QUrl> page = AppCommands::supportPageURL();
    QCOMPARE(item(QStringLiteral("Buy Me Coffee"))->isEnabled(), page.has_value());
    QCOMPARE(m_app.trigger(QStringLiteral("Buy Me Coffee")), page.has_value());
    QCOMPARE(dialogs->calls().size(), page ? 1 : 0);
}

// Only http and https addresses whose host could exist are accepted, and they come back trimmed:
// the spaces around the second accepted address are gone from its result. An address without a
// scheme is refused, not completed.
void MenuTest::supportPageURL_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("opened"); // empty: the item is disabled

    QTest::newRow("none") << "" << "";
    QTest::newRow("https page") << "https://ruvo.org/coffee" << "https://ruvo.org/coffee";
    QTest::newRow("spaces around") << "  http://ruvo.org/coffee " << "http://ruvo.org/coffee";
    QTest::newRow("no scheme") << "ruvo.org/coffee" << "";
    QTest::newRow("not the web") << "file:///etc/passwd" << "";
    QTest::newRow("mail") << "mailto:ruvo@ruvo.org" << "";
    // Reserved names that can never lead anywhere.
    QTest::newRow(".invalid") << "https://ruvo.invalid/coffee" << "";
    QTest::newRow("example.com") << "https://www.example.com/" << "";
    QTest::newRow("localhost") << "http://localhost:8080/" << "";
    QTest::newRow("broken") << "https://exa mple.org/" << "";
}

void MenuTest::supportPageURL()
{
    QFETCH(QString, configured);
    QFETCH(QString, opened);
    const std::optional<QUrl> page = AppCommands::supportPageURL(configured);
    // An absent page is compared as an empty string, the table's mark for a refused address.
    QCOMPARE(page ? page->toString() : QString(), opened);
}

// On a screen of scale 2 or 1.5 a menu's 16-pixel picture takes 32 or 24
// device pixels: each comes from a source that size or an SVG, never a
// smaller picture blown up.
void MenuTest::iconsAreSharpAtEveryScreenScale()
{
    QList<QAction *> actions;
    for (const QMenu *menu : app()->mainMenu()->menus())
        for (QAction *action : menu->actions()) {
            actions << action;
            if (action->menu())
                actions << action->menu()->actions();
        }
    int pictures = 0;
    for (const QAction *action : std::as_const(actions)) {
        if (action->icon().isNull())
            continue;
        ++pictures;
        for (const qreal scale : {2.0, 1.5}) {
            const QPixmap pixmap = action->icon().pixmap(QSize(16, 16), scale);
            QVERIFY2(pixmap.devicePixelRatio() == scale && pixmap.deviceIndependentSize() == QSizeF(16, 16),
                     qPrintable(QStringLiteral("%1 at %2: %3 px").arg(action->text()).arg(scale).arg(pixmap.width())));
        }
    }
    QVERIFY(pictures > 10);
}

QTEST_MAIN(MenuTest)
#include "tst_menu.moc"
