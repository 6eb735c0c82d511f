#include "config/ConfigStore.h"
#include "config/RuvoConfig.h"
#include "platform/FileURL.h"
#include "sidebar/FileNode.h"
#include "sidebar/FileTreeModel.h"
#include "sidebar/FolderLayout.h"
#include "sidebar/FolderState.h"
#include "sidebar/SidebarView.h"

#include "FolderFixture.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <unistd.h>

using namespace ruvo;
using ruvo::test::FolderFixture;

namespace {

// A folder window's sidebar on its own: onOpen records the request and, like
// a window that opened the file, shows it unless told to refuse.
struct Sidebar {
    // An empty current gives the view no document at all instead of a URL made from an empty name.
    // The callback captures this and the view is given the address of state, so an instance must
    // stay where it was built.
    explicit Sidebar(const QStringList &entries, const QString &current = {}, const QString &root = {})
        : folder(entries)
        , state(folder.url(root), &store)
        , view(&state, current.isEmpty() ? std::nullopt : std::optional<QUrl>(folder.url(current)),
               [this](const QUrl &url) {
                   // Recorded before the refusal check, so a refused request still counts as one.
                   opened << url;
                   if (!refuseOpen)
                       view.setCurrentFile(url);
               })
    {
        // The tests need a shown view with a real size: a label is visible only when its parents
        // are shown, and clicks are aimed at row rectangles.
        view.resize(240, 400);
        view.show();
    }

    QTreeView *tree() const { return view.treeView(); }
    FileTreeModel *model() const { return view.model(); }

    // The row of a path below the root; its folders need not be expanded.
    QModelIndex row(const QString &relative) const
    {
        // The invalid index stands for the root. For "sub/deep" the first pass finds "sub" below
        // it and the second finds "deep" below "sub". The index is cleared before each search, so
        // a name that is not found ends the walk instead of leaving its parent as the result.
        QModelIndex index;
        for (const QString &name : relative.split(u'/')) {
            const QModelIndex parent = index;
            index = {};
            for (int r = 0; r < model()->rowCount(parent); ++r)
                if (model()->index(r, 0, parent).data().toString() == name)
                    index = model()->index(r, 0, parent);
            if (!index.isValid())
                return {};
        }
        return index;
    }
    FileNode *node(const QString &relative) const { return model()->nodeAt(row(relative)); }

    // The row's parents must be expanded, or it has no rectangle to click. A failed check leaves
    // only this helper; the test that called it runs on.
    void click(const QString &relative) const
    {
        const QModelIndex index = row(relative);
        QVERIFY2(index.isValid(), qPrintable(relative));
        // Scrolling comes first because visualRect is in viewport coordinates, and a row scrolled
        // out of sight would put the click outside the viewport.
        tree()->scrollTo(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
    }

    // The highlighted row, as a path below the root; empty for none.
    QString selected() const
    {
        const QModelIndexList rows = tree()->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return {};
        // Relative to the fixture's folder, not to the root given to the state: with the root
        // "alias", the row of b.txt reads "alias/b.txt".
        return QDir(folder.path()).relativeFilePath(rows.first().data(FileTreeModel::URLRole).toUrl().toLocalFile());
    }

    // Members are built in this order and destroyed in reverse. The state needs the folder's URL
    // and the store, and the view needs the state, so view stays last. That also keeps opened and
    // refuseOpen alive for as long as the view can call back.
    FolderFixture folder;
    ConfigStore store;
    FolderState state;
    QList<QUrl> opened;
    bool refuseOpen = false;
    SidebarView view;
};

// A folder window's content without the window: the layout, a plain editor
// area, and a new sidebar each time the folder shows one.
struct Layout {
    // The factory runs each time a sidebar is wanted, and its views have no document and an empty
    // open callback. The editor is declared before layout, so it exists when the layout's
    // constructor receives it.
    explicit Layout(const QStringList &entries)
        : folder(entries)
        , state(folder.url(), &store)
        , layout(&state, [this] { return new SidebarView(&state, std::nullopt, {}); }, editor)
    {
        layout.resize(960, 600);
        layout.show();
    }

    // Null while the sidebar is hidden. Fetch it anew after each change of visibility, since
    // showing it again makes another view.
    SidebarView *sidebar() const { return qobject_cast<SidebarView *>(layout.sidebar()); }
    bool isExpanded(const FileNode *node) const
    {
        // Asks the tree on screen, not the node, so a node that is expanded while its row is
        // closed gives false.
        return sidebar()->treeView()->isExpanded(sidebar()->model()->indexOf(node));
    }

    FolderFixture folder;
    ConfigStore store;
    FolderState state;
    QWidget *editor = new QWidget;
    FolderLayout layout;
};

// The names the model shows below an index, folders with their rows in
// brackets, for comparing with what the nodes hold.
QString shown(const QAbstractItemModel *model, const QModelIndex &parent = {})
{
    // A folder "sub" with the single row "one.txt" becomes "sub [one.txt]"; a folder without rows
    // is just its name, which also ends the recursion.
    QStringList rows;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        QString text = index.data().toString();
        if (model->rowCount(index) > 0)
            text += QStringLiteral(" [") + shown(model, index) + u']';
        rows << text;
    }
    return rows.join(QStringLiteral(", "));
}

// Writes the nodes in the same form as shown(), so the two strings can be compared directly. A
// folder not yet listed (null children) and one listed as empty both appear as a bare name, just
// as a model index without rows does.
QString held(const FileNode *node)
{
    QStringList rows;
    if (node->children())
        for (const FileNode *child : *node->children()) {
            QString text = child->name();
            if (child->children() && !child->children()->isEmpty())
                text += QStringLiteral(" [") + held(child) + u']';
            rows << text;
        }
    return rows.join(QStringLiteral(", "));
}

} // namespace

class SidebarViewTest : public QObject {
    Q_OBJECT

private slots:
    void emptyFolderText_data();
    void emptyFolderText();
    void rowsAreOneLineWithIconsAndReadable();
    void clickingAFolderTogglesIt();
    void disclosureReachesTheNode();
    void selectionFollowsTheDocument();
    void selectionFindsTheDocumentByAnotherName();
    void choosingAFileOpensItOnTheNextTurn_data();
    void choosingAFileOpensItOnTheNextTurn();
    void choosingTheShownFileDoesNothing();
    void relistingNeverOpens_data();
    void relistingNeverOpens();
    void keysMoveTheHighlightAndOpenOnlyOnRequest();
    void namesThatAreNotUtf8ShowTheReplacementCharacter();
    void refreshChangesRowsInPlace();
    void hidingTheSidebarKeepsExpansion();
    void layoutWidths();

private:
    // A member, so it is in place before the first test and stays until the last has run.
    test::TemporaryHome m_home;
};

void SidebarViewTest::emptyFolderText_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("empty");

    // These entries are on disk but give no rows, so the text must depend on what is listed and
    // not on what the folder holds.
    QTest::newRow("every entry excluded") << QStringList{".git/", ".DS_Store"} << QString() << true;
    // Nothing creates "missing", so a root that does not exist must look the same as an empty one.
    QTest::newRow("vanished folder") << QStringList{} << "missing" << true;
    QTest::newRow("a file") << QStringList{"a.txt"} << QString() << false;
}

void SidebarViewTest::emptyFolderText()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, root);
    QFETCH(bool, empty);
    const Sidebar sidebar(entries, {}, root);
    // findChild also returns hidden widgets, so the label must exist with its text even when there
    // are rows; only its visibility differs.
    QLabel *label = sidebar.view.findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Empty folder"));
    QCOMPARE(label->isVisible(), empty);
    QCOMPARE(sidebar.model()->rowCount() == 0, empty);
    // Screen readers read it as the label it is.
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), QStringLiteral("Empty folder"));
}

void SidebarViewTest::rowsAreOneLineWithIconsAndReadable()
{
    const QString longName = QString(120, u'n') + QStringLiteral(" with spaces that could wrap.txt");
    const Sidebar sidebar({"folder/", "doc.txt", longName});
    const QModelIndex folder = sidebar.row("folder");
    const QModelIndex doc = sidebar.row("doc.txt");
    const QModelIndex longRow = sidebar.row(longName);

    QCOMPARE(sidebar.tree()->visualRect(longRow).height(), sidebar.tree()->visualRect(doc).height());
    const QIcon folderIcon = folder.data(Qt::DecorationRole).value<QIcon>();
    const QIcon docIcon = doc.data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!folderIcon.isNull() && !docIcon.isNull());
    QVERIFY(folderIcon.cacheKey() != docIcon.cacheKey());
    // Sharp on screens of scale 2 and 1.5: drawn from a source of the
    // device size (or an SVG), not a smaller picture blown up.
    const int side = sidebar.tree()->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, sidebar.tree());
    for (const QIcon &icon : {folderIcon, docIcon})
        for (const qreal scale : {2.0, 1.5}) {
            const QPixmap pixmap = icon.pixmap(QSize(side, side), scale);
            QCOMPARE(pixmap.devicePixelRatio(), scale);
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(side, side));
        }

    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar.tree());
    QCOMPARE(tree->role(), QAccessible::Tree);
    QStringList read;
    for (int i = 0; i < tree->childCount(); ++i)
        read << tree->child(i)->text(QAccessible::Name);
    QVERIFY2(read.contains(QStringLiteral("doc.txt")) && read.contains(QStringLiteral("folder")),
             qPrintable(read.join(u'|')));
}

void SidebarViewTest::clickingAFolderTogglesIt()
{
    Sidebar sidebar({"sub/inner.txt", "a.txt"}, "a.txt");
    FileNode *sub = sidebar.node("sub");
    // Null, not empty: a folder is not listed until it is first expanded.
    QVERIFY(!sub->children());

    sidebar.click("sub");
    QVERIFY(sub->isExpanded());
    QCOMPARE(test::names(sub->children()), QStringList{"inner.txt"});
    QVERIFY(sidebar.tree()->isExpanded(sidebar.row("sub")));
    // A row inside a closed folder has no valid rectangle, so this shows that the row is really
    // laid out.
    QVERIFY(sidebar.tree()->visualRect(sidebar.row("sub/inner.txt")).isValid());

    sidebar.click("sub");
    QVERIFY(!sub->isExpanded());
    QVERIFY(!sidebar.tree()->isExpanded(sidebar.row("sub")));
    // Collapsed, it keeps its listing.
    QCOMPARE(test::names(sub->children()), QStringList{"inner.txt"});

    // A folder never reaches onOpen, and the highlight stays on the document.
    QCoreApplication::processEvents();
    // Requests to open arrive on a later turn, so without processing events first an empty list
    // would prove nothing.
    QVERIFY(sidebar.opened.isEmpty());
    QCOMPARE(sidebar.selected(), QStringLiteral("a.txt"));
}

void SidebarViewTest::disclosureReachesTheNode()
{
    Sidebar sidebar({"sub/deep/x.txt"});
    // As the disclosure triangle or the arrow keys do.
    sidebar.tree()->expand(sidebar.row("sub"));
    FileNode *sub = sidebar.node("sub");
    QVERIFY(sub->isExpanded());
    QCOMPARE(test::names(sub->children()), QStringList{"deep/"});

    // And a node expanded from elsewhere opens its row.
    sidebar.node("sub/deep")->setExpanded(true);
    QVERIFY(sidebar.tree()->isExpanded(sidebar.row("sub/deep")));
    // Closing goes the same way as opening did, from the tree to the node.
    sidebar.tree()->collapse(sidebar.row("sub"));
    QVERIFY(!sub->isExpanded());
}

void SidebarViewTest::selectionFollowsTheDocument()
{
    Sidebar sidebar({"a.txt", "sub/b.txt"}, "a.txt");
    QCOMPARE(sidebar.selected(), QStringLiteral("a.txt"));

    // The document's row is hidden in a collapsed folder: nothing is
    // highlighted, and the folder is not opened to show it.
    sidebar.view.setCurrentFile(sidebar.folder.url("sub/./b.txt"));
    QCOMPARE(sidebar.selected(), QString());
    QVERIFY(!sidebar.node("sub")->isExpanded());

    // Expanding the folder brings the row into view, and the highlight must then catch up without
    // another setCurrentFile. The "./" in the document's URL must not keep it from matching
    // "sub/b.txt".
    sidebar.click("sub");
    QTRY_COMPARE(sidebar.selected(), QStringLiteral("sub/b.txt"));

    sidebar.view.setCurrentFile(std::nullopt);
    QCOMPARE(sidebar.selected(), QString());
}

void SidebarViewTest::selectionFindsTheDocumentByAnotherName()
{
    // The folder was opened through a link; the document by its real path.
    const Sidebar sidebar({"real/a.txt", "real/b.txt", "alias -> real"}, "real/b.txt", "alias");
    // The row keeps the path through the link although the document was given as "real/b.txt".
    // Being the second file, b.txt would not be matched by a view that merely highlights its first
    // row.
    QCOMPARE(sidebar.selected(), QStringLiteral("alias/b.txt"));
}

void SidebarViewTest::choosingAFileOpensItOnTheNextTurn_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("highlighted");

    QTest::newRow("opened") << false << "b.txt";
    // Cancelled at the save question, or shown in another window.
    QTest::newRow("refused") << true << "a.txt";
}

void SidebarViewTest::choosingAFileOpensItOnTheNextTurn()
{
    QFETCH(bool, refuse);
    QFETCH(QString, highlighted);
    Sidebar sidebar({"a.txt", "b.txt"}, "a.txt");
    sidebar.refuseOpen = refuse;

    sidebar.click("b.txt");
    // The click itself must not call onOpen; the request waits until control returns to the event
    // loop.
    QVERIFY(sidebar.opened.isEmpty());
    QTRY_COMPARE(sidebar.opened, QList<QUrl>{sidebar.folder.url("b.txt")});
    // The click moves the highlight to b.txt at first. When refused, the document is still a.txt,
    // so the highlight has to go back there.
    QTRY_COMPARE(sidebar.selected(), highlighted);
    // One more turn gives a second request time to show up, such as one set off by the highlight
    // moving in answer to the first.
    QCoreApplication::processEvents();
    QCOMPARE(sidebar.opened.size(), 1);
}

void SidebarViewTest::choosingTheShownFileDoesNothing()
{
    Sidebar sidebar({"a.txt", "b.txt"}, "a.txt");
    sidebar.click("a.txt");
    // Leaves time for a deferred request, which would otherwise arrive after the check.
    QTest::qWait(20);
    QVERIFY(sidebar.opened.isEmpty());
    QCOMPARE(sidebar.selected(), QStringLiteral("a.txt"));
}

void SidebarViewTest::relistingNeverOpens_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed") << "renamed";
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("replaced by a folder") << "folder";
    QTest::newRow("excluded by a new pattern") << "excluded";
}

// Another program takes the shown file's row away: the view moves its
// current row to a neighbour, which must neither open it nor highlight it.
void SidebarViewTest::relistingNeverOpens()
{
    QFETCH(QString, change);
    test::ScopedScriptedDialogs dialogs;
    Sidebar sidebar({"a.txt", "b.txt", "c.txt"}, "b.txt");
    const auto configure = [&](const QByteArray &json) {
        QVERIFY(test::writeFile(configURL().toLocalFile(), json));
        sidebar.store.reload(ConfigStore::Force::No);
    };
    sidebar.tree()->setFocus();
    QCOMPARE(sidebar.selected(), QStringLiteral("b.txt"));

    if (change == QLatin1String("renamed"))
        QFile::rename(sidebar.folder.path("b.txt"), sidebar.folder.path("b-moved.txt"));
    if (change == QLatin1String("deleted") || change == QLatin1String("folder"))
        sidebar.folder.remove("b.txt");
    if (change == QLatin1String("folder"))
        sidebar.folder.add({"b.txt/"});
    if (change == QLatin1String("excluded"))
        configure("{ sidebarExclude: ['b.*'] }");
    else
        sidebar.state.root()->refresh();
    QTest::qWait(20);
    QCOMPARE(sidebar.opened, QList<QUrl>());
    QCOMPARE(sidebar.selected(), QString());

    // Listed again, the document's row is highlighted again.
    if (change == QLatin1String("renamed"))
        QFile::rename(sidebar.folder.path("b-moved.txt"), sidebar.folder.path("b.txt"));
    if (change == QLatin1String("folder"))
        sidebar.folder.remove("b.txt");
    if (change == QLatin1String("deleted") || change == QLatin1String("folder"))
        sidebar.folder.add({"b.txt"});
    if (change == QLatin1String("excluded"))
        configure("{ sidebarExclude: [] }");
    else
        sidebar.state.root()->refresh();
    QTRY_COMPARE(sidebar.selected(), QStringLiteral("b.txt"));
    QCOMPARE(sidebar.opened, QList<QUrl>());
    QVERIFY(dialogs->calls().isEmpty());
}

void SidebarViewTest::keysMoveTheHighlightAndOpenOnlyOnRequest()
{
    Sidebar sidebar({"sub/inner.txt", "a.txt", "b.txt", "c.txt"}, "a.txt");
    QSignalSpy focusWanted(&sidebar.view, &SidebarView::textFocusWanted);
    QTreeView *tree = sidebar.tree();
    tree->setFocus();

    // Arrows only move the highlight, over folders too.
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(sidebar.selected(), QStringLiteral("c.txt"));
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::qWait(20);
    QCOMPARE(sidebar.selected(), QStringLiteral("b.txt"));
    QVERIFY(sidebar.opened.isEmpty());

    // Return opens the highlighted file and is done with the tree.
    QTest::keyClick(tree, Qt::Key_Return);
    QTRY_COMPARE(sidebar.opened, QList<QUrl>{sidebar.folder.url("b.txt")});
    QCOMPARE(focusWanted.size(), 1);
    QCOMPARE(sidebar.selected(), QStringLiteral("b.txt"));

    // Space opens too, and leaves the keyboard in the tree.
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Space);
    QTRY_COMPARE(sidebar.opened.size(), 2);
    QCOMPARE(sidebar.opened.last(), sidebar.folder.url("c.txt"));
    QCOMPARE(focusWanted.size(), 1);

    // On a folder, Return opens and closes it.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(sidebar.model()->nodeAt(tree->currentIndex()), sidebar.node("sub"));
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(sidebar.node("sub")->isExpanded());
    QVERIFY(tree->isExpanded(sidebar.row("sub")));
    QTest::qWait(20);
    QCOMPARE(sidebar.opened.size(), 2);

    // Leaving the tree puts the highlight back on the document.
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(sidebar.selected(), QStringLiteral("sub/inner.txt"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(tree, &out);
    QCOMPARE(sidebar.selected(), QStringLiteral("c.txt"));

    // A mouse pick is done with the tree as well.
    sidebar.click("a.txt");
    QTRY_COMPARE(focusWanted.size(), 2);
    QCOMPARE(sidebar.opened.last(), sidebar.folder.url("a.txt"));
}

void SidebarViewTest::namesThatAreNotUtf8ShowTheReplacementCharacter()
{
    Sidebar sidebar({"plain.txt"});
    const QByteArray raw = QFile::encodeName(sidebar.folder.path()) + "/caf\xe9.txt";
    // QTemporaryDir cannot remove what it cannot name.
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });
    QVERIFY(test::writeRawNamedFile(raw, "text"));
    sidebar.state.root()->refresh();
    QCOMPARE(shown(sidebar.model()), QStringLiteral("caf\uFFFD.txt, plain.txt"));

    sidebar.click(QStringLiteral("caf\uFFFD.txt"));
    QTRY_COMPARE(sidebar.opened.size(), 1);
    QCOMPARE(encodedLocalPath(sidebar.opened.first().toLocalFile()), raw);
}

void SidebarViewTest::refreshChangesRowsInPlace()
{
    Sidebar sidebar({"a.txt", "c.txt", "sub/one.txt", "sub/deep/x.txt", "other/"}, "a.txt");
    // Checks the model's signals and indexes during every change below and reports a breach as a
    // test failure.
    QAbstractItemModelTester tester(sidebar.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    sidebar.click("sub");
    sidebar.tree()->expand(sidebar.row("sub/deep"));
    // Persistent indexes follow their rows only when the model announces insertions and removals
    // correctly; a reset would invalidate them.
    const QPersistentModelIndex a = sidebar.row("a.txt");
    const QPersistentModelIndex deep = sidebar.row("sub/deep");
    const FileNode *deepNode = sidebar.node("sub/deep");
    // The spies start after the folders were expanded, so the rows inserted by those first
    // listings are not counted.
    QSignalSpy resets(sidebar.model(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(sidebar.model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(sidebar.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(sidebar.model(), &QAbstractItemModel::rowsRemoved);

    sidebar.folder.add({"b.txt", "d.txt", "sub/deep/y.txt", "aa/"});
    sidebar.folder.remove("c.txt");
    sidebar.folder.remove("other");
    // Called on the root alone, yet "y.txt" is expected two levels down, so the refresh has to
    // reach the expanded folders below.
    sidebar.state.root()->refresh();

    QCOMPARE(shown(sidebar.model()), held(sidebar.state.root()));
    // Folders come before files, each group by name, which is why "aa" leads and "sub" stands
    // before "a.txt".
    QCOMPARE(shown(sidebar.model()), QStringLiteral("aa, sub [deep [x.txt, y.txt], one.txt], a.txt, b.txt, d.txt"));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(layouts.size(), 0);
    // Taking "c.txt" out first leaves "b.txt" and "d.txt" next to each other, so one insertion
    // covers both. Inserting before removing would need two.
    QCOMPARE(removed.size(), 2);  // "other", then "c.txt"
    QCOMPARE(inserted.size(), 3); // "aa", "b.txt" with "d.txt" as one run, "y.txt"
    QVERIFY(a.isValid() && deep.isValid());
    QCOMPARE(sidebar.model()->nodeAt(deep), deepNode);
    QVERIFY(sidebar.tree()->isExpanded(deep));
    QVERIFY(sidebar.tree()->isExpanded(sidebar.row("sub")));
    QTRY_COMPARE(sidebar.selected(), QStringLiteral("a.txt"));
}

void SidebarViewTest::hidingTheSidebarKeepsExpansion()
{
    Layout content({"sub/deep/x.txt", "a.txt"});
    // The first child is "sub", not "a.txt", because folders sort first. It is expanded through
    // its node and "deep" through the tree, so both ways are covered.
    FileNode *sub = content.state.root()->children()->first();
    sub->setExpanded(true);
    FileNode *deep = sub->children()->first();
    content.sidebar()->treeView()->expand(content.sidebar()->model()->indexOf(deep));
    QVERIFY(deep->isExpanded());

    content.state.setShowSidebar(false);
    QVERIFY(!content.layout.sidebar());
    QCOMPARE(content.layout.count(), 1);
    // With the sidebar gone the editor takes the full width, and no space is kept for a divider.
    QCOMPARE(content.editor->width(), content.layout.width());

    content.state.setShowSidebar(true);
    QVERIFY(content.sidebar());
    // The tree is a new one that was never expanded by hand, so its open rows can only come from
    // the state kept in the nodes.
    QVERIFY(content.isExpanded(sub));
    QVERIFY(content.isExpanded(deep));
}

void SidebarViewTest::layoutWidths()
{
    Layout content({"a.txt"});
    FolderLayout &layout = content.layout;
    QVERIFY(QTest::qWaitForWindowExposed(&layout));
    // The sidebar is ideally 220 wide, at least 160 and at most 420; the
    // editor at least 400.
    QCOMPARE(layout.sidebar()->width(), 220);

    // A wider window widens the editor only.
    layout.resize(1200, 600);
    QTRY_COMPARE(content.editor->width(), 1200 - 220 - layout.handleWidth());
    QCOMPARE(layout.sidebar()->width(), 220);

    // The divider stops at the limits.
    layout.setSizes({1000, 200});
    QCOMPARE(layout.sidebar()->width(), 420);
    layout.setSizes({50, 1150});
    QCOMPARE(layout.sidebar()->width(), 160);
    layout.resize(600, 600);
    QVERIFY(content.editor->width() >= 400);
}

// Supplies main() with an application object, which widgets need. The .moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SidebarViewTest)
#include "tst_sidebarview.moc"
