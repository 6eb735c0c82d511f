#include "config/ConfigStore.h"
#include "config/RuvoConfig.h"
#include "sidebar/DirectoryEntry.h"
#include "sidebar/FileNode.h"
#include "platform/FileStamp.h"
#include "platform/FileURL.h"
#include "sidebar/FolderState.h"
#include "sidebar/FolderWatcher.h"
#include "sidebar/SidebarFilter.h"

#include "FolderFixture.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ruvo;
using ruvo::test::FolderFixture;
using ruvo::test::names;

namespace {

// Joins the overloads for nodes from the fixture header, so a call picks the right one by element
// type. The name is the last part of the URL, so a folder's URL must not end with "/", or its name
// would come out empty.
QStringList names(const QList<DirectoryEntry> &entries)
{
    QStringList result;
    for (const DirectoryEntry &entry : entries)
        result << QUrl(entry.url).fileName() + (entry.isDirectory ? QStringLiteral("/") : QString());
    return result;
}

// Looks at direct children only. The result is null both when the node was never listed and when
// no child has the name.
FileNode *child(const FileNode *node, const QString &name)
{
    if (node->children())
        for (FileNode *candidate : *node->children())
            if (candidate->name() == name)
                return candidate;
    return nullptr;
}

} // namespace

class FolderTreeTest : public QObject {
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void listingOrder_data();
    void listingOrder();
    void unlistableFolderIsEmpty_data();
    void unlistableFolderIsEmpty();
    void linksKeepTheirURLAndShowTheTargetKind();
    void refreshReusesNodes_data();
    void refreshReusesNodes();
    void refreshListsOnlyWhatWasListed();
    void expandingAVanishedFolderShowsItEmpty();
    void folderStateListsRootAtCreation();
    void contains_data();
    void contains();
    void exclusionChangesRefreshTheTree();
    void namesAsTheDiskSpellsThem_data();
    void namesAsTheDiskSpellsThem();
    void namesThatAreNotUtf8AreListed();
    void openFoldersFollowTheDiskWhileActive();
    void watchingStopsAtItsBudget();
    void aBurstOfChangesIsListedOnce();

private:
    // Every test runs on its own configuration, never the user's.
    test::TemporaryHome m_home;
};

void FolderTreeTest::filter_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("excluded");

    // Taken from the real defaults, so these rows also check that the default list covers the
    // names.
    const QStringList defaults = defaultConfig().sidebarExclude;
    QTest::newRow(".git by default") << defaults << ".git" << true;
    QTest::newRow("*.pyc by default") << defaults << "cache.pyc" << true;
    // fnmatch without flags is case-sensitive.
    QTest::newRow("*.pyc keeps cache.PYC") << defaults << "cache.PYC" << false;
    QTest::newRow("ordinary file kept") << defaults << "main.py" << false;
    QTest::newRow("near name kept") << defaults << ".gitignore" << false;
    // A leading "." is nothing special: "*" also takes hidden names.
    QTest::newRow("* takes hidden names") << QStringList{"*"} << ".env" << true;
    QTest::newRow("? is one character") << QStringList{"v?"} << "v1" << true;
    // The pattern has to match the whole name: "v?" takes "v1" and leaves the 0 of "v10" over.
    QTest::newRow("? is not two") << QStringList{"v?"} << "v10" << false;
    QTest::newRow("bracket expression") << QStringList{"[ab].txt"} << "b.txt" << true;
    QTest::newRow("negated bracket") << QStringList{"[!ab].txt"} << "b.txt" << false;
    // Patterns see the name alone, never a path.
    QTest::newRow("no path matching") << QStringList{"src/*.c"} << "main.c" << false;
    QTest::newRow("no patterns") << QStringList{} << ".git" << false;
}

void FolderTreeTest::filter()
{
    QFETCH(QStringList, patterns);
    QFETCH(QString, name);
    QFETCH(bool, excluded);
    QCOMPARE(SidebarFilter(patterns).excludes(name), excluded);
}

void FolderTreeTest::listingOrder_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("listed");

    // Compared as plain text, "file10" would come before "file2".
    QTest::newRow("digit runs as numbers") << QStringList{"file10", "file2", "file1"}
                                           << QStringList{"file1", "file2", "file10"};
    QTest::newRow("folders first") << QStringList{"alpha.txt", "zeta/", "beta/"}
                                   << QStringList{"beta/", "zeta/", "alpha.txt"};
    // By character code the capital "C" would come first.
    QTest::newRow("case-insensitive") << QStringList{"b", "C", "a"} << QStringList{"a", "b", "C"};
    QTest::newRow("numbered folders") << QStringList{"ch10/", "ch9/", "notes"}
                                      << QStringList{"ch9/", "ch10/", "notes"};
    QTest::newRow("hidden entries listed") << QStringList{".env"} << QStringList{".env"};
    // Both entries are on disk and both are excluded, so the listing is empty although the folder
    // is not.
    QTest::newRow("only excluded entries") << QStringList{".git/", ".DS_Store"} << QStringList{};
    QTest::newRow("excluded folder among files") << QStringList{"node_modules/", "a.js", "b.pyc"}
                                                 << QStringList{"a.js"};
}

void FolderTreeTest::listingOrder()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, listed);
    const FolderFixture folder(entries);
    // The filter is applied during the listing, so excluded names are absent from the result and
    // the rest keep their order.
    QCOMPARE(names(listDirectory(folder.url(), SidebarFilter(defaultConfig().sidebarExclude))), listed);
}

void FolderTreeTest::unlistableFolderIsEmpty_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("vanished") << "vanished";
    QTest::newRow("a file, not a folder") << "file";
    QTest::newRow("no permission") << "unreadable";
}

void FolderTreeTest::unlistableFolderIsEmpty()
{
    QFETCH(QString, setup);
    // All three folders and files exist in every row; the branches below then spoil just the one
    // under test.
    const FolderFixture folder({"gone/inside.txt", "plain.txt", "locked/inside.txt"});
    QUrl url;
    if (setup == QLatin1String("vanished")) {
        url = folder.url("gone");
        folder.remove("gone");
    } else if (setup == QLatin1String("file")) {
        url = folder.url("plain.txt");
    } else {
        if (geteuid() == 0)
            QSKIP("permissions do not stop the superuser");
        url = folder.url("locked");
        // With no permissions left, the folder still exists but cannot be read.
        QFile::setPermissions(folder.path("locked"), QFileDevice::Permissions());
    }
    // The filter is given no patterns, so an empty result comes from the failed listing and not
    // from exclusion.
    QVERIFY(listDirectory(url, SidebarFilter()).isEmpty());

    // A folder state on it shows an empty, listed root.
    ConfigStore store;
    FolderState state(url, &store);
    // An unset list means the node was never listed, an empty one that it was listed and holds
    // nothing. A failed listing has to give the second.
    QVERIFY(state.root()->children());
    QVERIFY(state.root()->children()->isEmpty());
    // Gives the rights back so that the temporary folder can be deleted with its contents. In the
    // other rows the folder was never locked.
    QFile::setPermissions(folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
}

void FolderTreeTest::linksKeepTheirURLAndShowTheTargetKind()
{
    const FolderFixture folder({"real/inner.txt", "real.txt", "to-folder -> real", "to-file -> real.txt",
                                "broken -> missing"});
    const QList<DirectoryEntry> entries = listDirectory(folder.url(), SidebarFilter());
    // A link sorts by what it leads to: "to-folder" stands among the folders, "to-file" among the
    // files. "broken" leads nowhere and is listed as a file.
    QCOMPARE(names(entries), (QStringList{"real/", "to-folder/", "broken", "real.txt", "to-file"}));
    // The link is listed under its own name, not its target's.
    QCOMPARE(entries.at(1).url, folder.url("to-folder"));

    // And it opens like a folder.
    ConfigStore store;
    FolderState state(folder.url(), &store);
    FileNode *link = child(state.root(), "to-folder");
    link->setExpanded(true);
    QCOMPARE(names(link->children()), QStringList{"inner.txt"});
    // The path runs through the link, "to-folder/inner.txt", and not through "real", so the tree
    // stays consistent with the names it shows.
    QCOMPARE(link->children()->first()->url(), folder.url("to-folder/inner.txt"));
}

void FolderTreeTest::refreshReusesNodes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("reused");
    QTest::addColumn<QStringList>("listed");

    // What the listing should be after the refresh: as a file "entry" comes after "open/", as a
    // folder before it.
    const QStringList entryFile{"open/", "entry", "new.txt"};
    const QStringList entryFolder{"entry/", "open/", "new.txt"};
    QTest::newRow("unchanged file") << "entry" << "entry" << true << entryFile;
    QTest::newRow("unchanged folder") << "entry/" << "entry/" << true << entryFolder;
    // Same URL, other kind: identity is the URL and the kind together.
    QTest::newRow("file turned folder") << "entry" << "entry/" << false << entryFolder;
    QTest::newRow("folder turned file") << "entry/" << "entry" << false << entryFile;
}

void FolderTreeTest::refreshReusesNodes()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, reused);
    QFETCH(QStringList, listed);
    const FolderFixture folder({"open/inside.txt", before});
    ConfigStore store;
    FolderState state(folder.url(), &store);
    FileNode *open = child(state.root(), "open");
    open->setExpanded(true);
    const FileNode *inside = open->children()->first();
    // Becomes null when the node is deleted, so the test can see that it is gone without touching
    // freed memory.
    const QPointer<FileNode> entry = child(state.root(), "entry");

    // Removed and created again even in the unchanged rows, so a node is reused for a new item on
    // disk as long as URL and kind agree.
    folder.remove("entry");
    // The extra file changes the root's list in every row, so one childrenChanged is expected
    // whether or not "entry" is reused.
    folder.add({after, "new.txt"});
    QSignalSpy changes(state.root(), &FileNode::childrenChanged);
    state.root()->refresh();

    QCOMPARE(changes.size(), 1);
    QCOMPARE(names(state.root()->children()), listed);
    FileNode *now = child(state.root(), "entry");
    // A deleted node reads as null here, so a new node that happens to get the same address cannot
    // pass for the old one.
    QCOMPARE(now == entry.data(), reused);
    // A replaced node is gone with its subtree; a new one starts collapsed.
    QCOMPARE(entry.isNull(), !reused);
    // Only a replaced entry is checked; a reused one passes at once.
    QVERIFY(reused || (!now->isExpanded() && !now->children()));
    // Unchanged folders keep their listing and their expansion.
    QCOMPARE(child(state.root(), "open"), open);
    QVERIFY(open->isExpanded());
    // The same child pointer shows that the listing inside the open folder was kept too, not
    // rebuilt with equal names.
    QCOMPARE(open->children()->first(), inside);
}

void FolderTreeTest::refreshListsOnlyWhatWasListed()
{
    const FolderFixture folder({"never/a.txt", "closed/a.txt", "open/deep/a.txt"});
    ConfigStore store;
    FolderState state(folder.url(), &store);
    FileNode *closed = child(state.root(), "closed");
    // Expanding lists the folder and collapsing keeps that list, which sets "closed" apart from
    // "never".
    closed->setExpanded(true);
    closed->setExpanded(false);
    FileNode *open = child(state.root(), "open");
    open->setExpanded(true);
    FileNode *deep = child(open, "deep");
    deep->setExpanded(true);

    folder.add({"never/b.txt", "closed/b.txt", "open/deep/b.txt"});
    // Called on the root alone, yet it has to reach "deep" two levels down, through folders that
    // are themselves unchanged.
    state.root()->refresh();

    // The list is still unset, so the refresh did not read a folder that nobody had opened.
    QVERIFY(!child(state.root(), "never")->children());
    // Listed once, re-listed although collapsed; its state stays as it was.
    QCOMPARE(names(closed->children()), (QStringList{"a.txt", "b.txt"}));
    QVERIFY(!closed->isExpanded());
    QCOMPARE(child(open, "deep"), deep);
    QCOMPARE(names(deep->children()), (QStringList{"a.txt", "b.txt"}));
}

void FolderTreeTest::expandingAVanishedFolderShowsItEmpty()
{
    const FolderFixture folder({"sub/a.txt"});
    ConfigStore store;
    FolderState state(folder.url(), &store);
    FileNode *sub = child(state.root(), "sub");
    QVERIFY(!sub->children());
    // The root was listed when the state was created, so its node for "sub" outlives the folder on
    // disk.
    folder.remove("sub");
    QSignalSpy expanded(sub, &FileNode::expandedChanged);
    sub->setExpanded(true);
    // Listed before observers hear of the expansion.
    QCOMPARE(expanded.size(), 1);
    QVERIFY(sub->children());
    QVERIFY(sub->children()->isEmpty());
}

void FolderTreeTest::folderStateListsRootAtCreation()
{
    const FolderFixture folder({"b.txt", "a/"});
    ConfigStore store;
    // Neither setExpanded() nor refresh() is called, so everything checked below comes from the
    // constructor.
    const FolderState state(folder.url(), &store);
    QCOMPARE(state.rootURL(), folder.url());
    QVERIFY(state.showSidebar());
    QVERIFY(state.root()->isDirectory());
    QVERIFY(state.root()->isExpanded());
    QCOMPARE(names(state.root()->children()), (QStringList{"a/", "b.txt"}));
    // Every node of the window holds the one filter.
    QCOMPARE(state.root()->children()->first()->filter(), state.filter());
}

void FolderTreeTest::contains_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");

    QTest::newRow("the root itself") << "b" << "b" << true;
    QTest::newRow("two levels down") << "b" << "b/c/d.txt" << true;
    // The file does not exist, so the answer has to come from the part of the path that does,
    // "b/c".
    QTest::newRow("a new file not yet written") << "b" << "b/c/new.txt" << true;
    // A shared prefix is not enough: the root's path must end at a "/".
    QTest::newRow("sibling with the root's name as prefix") << "b" << "bo/x.txt" << false;
    // An empty path names the fixture's own folder, one level above the root.
    QTest::newRow("the parent") << "b" << "" << false;
    QTest::newRow("stepping in through ..") << "b" << "bo/../b/c/d.txt" << true;
    QTest::newRow("a link from outside into the folder") << "b" << "link-to-c/d.txt" << true;
    // Written below "b", but the link leads to "bo", so the place it resolves to decides. The row
    // before is the reverse case.
    QTest::newRow("a link inside pointing outside") << "b" << "b/out/x.txt" << false;
    // The root is resolved as well; otherwise "link-to-b" and "b" would look like different
    // folders.
    QTest::newRow("root given through a link") << "link-to-b" << "b/c/d.txt" << true;
}

void FolderTreeTest::contains()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(bool, inside);
    // The order matters for "b/out": creating a link does not create its parent folder, so "b" has
    // to exist by then.
    const FolderFixture folder({"b/c/d.txt", "bo/x.txt", "link-to-c -> b/c", "b/out -> bo", "link-to-b -> b"});
    ConfigStore store;
    const FolderState state(folder.url(root), &store);
    QCOMPARE(state.contains(QUrl::fromLocalFile(folder.path() + u'/' + path)), inside);
}

void FolderTreeTest::exclusionChangesRefreshTheTree()
{
    test::ScopedScriptedDialogs dialogs;
    ConfigStore store;
    // Writes the file and reloads right away. The checks after each call do not wait, so the tree
    // has to be refreshed by the time reload() returns.
    const auto configure = [&store](const QByteArray &json) {
        QVERIFY(test::writeFile(configURL().toLocalFile(), json));
        store.reload(ConfigStore::Force::No);
    };
    // Comes before the FolderState, so the first listing already leaves out the logs.
    configure("{ sidebarExclude: ['*.log'] }");
    const FolderFixture folder({"a.txt", "b.log", "sub/c.txt", "sub/d.log"});
    FolderState state(folder.url(), &store);
    FileNode *sub = child(state.root(), "sub");
    sub->setExpanded(true);
    QCOMPARE(names(state.root()->children()), (QStringList{"sub/", "a.txt"}));
    // Created after the first listing and the expansion, so it counts only what later reloads
    // cause.
    QSignalSpy relisted(state.root(), &FileNode::childrenChanged);

    // Another setting changes; the list is the same: nothing is listed.
    configure("{ sidebarExclude: ['*.log'], tabWidth: 8 }");
    // Shows that the new file was really read; without this, the zero below could just mean that
    // the reload did nothing.
    QCOMPARE(store.config().tabWidth, 8);
    QCOMPARE(relisted.size(), 0);

    configure("{ sidebarExclude: ['*.txt'], tabWidth: 8 }");
    // The root is listed once for the changed patterns, not once for each folder or setting.
    QCOMPARE(relisted.size(), 1);
    QCOMPARE(state.filter()->patterns(), QStringList{"*.txt"});
    QCOMPARE(names(state.root()->children()), (QStringList{"sub/", "b.log"}));
    QCOMPARE(child(state.root(), "sub"), sub);
    QVERIFY(sub->isExpanded());
    // The new patterns reach the expanded subfolder as well: "c.txt" goes and "d.log" appears,
    // under the same node as before.
    QCOMPARE(names(sub->children()), QStringList{"d.log"});
    // None of the three configurations may have led to a dialog.
    QVERIFY(dialogs->calls().isEmpty());
}

void FolderTreeTest::namesAsTheDiskSpellsThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("notes.md") << "notes.md";
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x9d") << "café € 📝";
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.txt") << "caf\uFFFD.txt";
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << "a\uFFFD\uFFFD";
    // Surrogates and overlong forms are not UTF-8: each byte is kept.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80") << "\uFFFD\uFFFD\uFFFD";
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\uFFFD\uFFFD";
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\uFFFD\uFFFD\uFFFD\uFFFD";
}

void FolderTreeTest::namesAsTheDiskSpellsThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString decoded = decodedLocalPath(bytes);
    QCOMPARE(encodedLocalPath(decoded), bytes);
    QCOMPARE(displayedFileName(decoded), shown);
    // A URL carries the name unchanged.
    QCOMPARE(encodedLocalPath(QUrl::fromLocalFile(u'/' + decoded).toLocalFile()), '/' + bytes);
}

void FolderTreeTest::namesThatAreNotUtf8AreListed()
{
    const FolderFixture folder({"plain.txt"});
    const QByteArray root = QFile::encodeName(folder.path()) + '/';
    const QByteArray folderBytes = root + "d\xe9j\xe0";
    const QByteArray fileBytes = root + "r\xe9sum\xe9.txt";
    // QTemporaryDir cannot remove what it cannot name.
    const auto removeRaw = qScopeGuard([&] {
        ::rmdir(folderBytes.constData());
        ::unlink(fileBytes.constData());
    });
    QVERIFY(::mkdir(folderBytes.constData(), 0700) == 0);
    QVERIFY(test::writeRawNamedFile(fileBytes, "bytes"));

    const QList<DirectoryEntry> entries = listDirectory(folder.url(), SidebarFilter());
    QStringList shown;
    for (const DirectoryEntry &entry : entries)
        shown << displayedFileName(lastPathComponent(entry.url)) + (entry.isDirectory ? QStringLiteral("/") : QString());
    QCOMPARE(shown, (QStringList{"d\uFFFDj\uFFFD/", "plain.txt", "r\uFFFDsum\uFFFD.txt"}));
    // The entry names the file by its real bytes.
    QCOMPARE(encodedLocalPath(entries.last().url.toLocalFile()), fileBytes);
    QVERIFY(FileStamp::of(entries.last().url));
    // Patterns match the bytes of the name.
    QCOMPARE(names(listDirectory(folder.url(), SidebarFilter({"r*"}))).size(), 2);
}

void FolderTreeTest::openFoldersFollowTheDiskWhileActive()
{
    const FolderFixture folder({"open/a.txt", "closed/a.txt"});
    ConfigStore store;
    FolderState state(folder.url(), &store);
    FileNode *open = child(state.root(), "open");
    open->setExpanded(true);
    FolderWatcher *watcher = state.watcher();
    // Without a window system there is no active application.
    QVERIFY(!watcher->isActive());
    QVERIFY(watcher->watchedFolders().isEmpty());

    watcher->setActive(true);
    QStringList watched = watcher->watchedFolders();
    watched.sort();
    QCOMPARE(watched, (QStringList{folder.path(), folder.path("open")}));

    // Written by another program, listed without any activation.
    folder.add({"open/new.txt", "top.txt"});
    QTRY_COMPARE(names(open->children()), (QStringList{"a.txt", "new.txt"}));
    QTRY_COMPARE(names(state.root()->children()), (QStringList{"closed/", "open/", "top.txt"}));
    // A folder opened later is watched as well.
    FileNode *closed = child(state.root(), "closed");
    closed->setExpanded(true);
    folder.add({"closed/b.txt"});
    QTRY_COMPARE(names(closed->children()), (QStringList{"a.txt", "b.txt"}));

    // In the background nothing is watched: activation re-lists instead.
    watcher->setActive(false);
    QVERIFY(watcher->watchedFolders().isEmpty());
    folder.add({"open/later.txt"});
    QTest::qWait(2 * FolderWatcher::kSettleMilliseconds);
    QCOMPARE(names(open->children()), (QStringList{"a.txt", "new.txt"}));
}

void FolderTreeTest::watchingStopsAtItsBudget()
{
    QStringList entries;
    for (int i = 0; i < FolderWatcher::kMaximumFolders + 20; ++i)
        entries << QStringLiteral("d%1/").arg(i);
    const FolderFixture folder(entries);
    ConfigStore store;
    FolderState state(folder.url(), &store);
    for (FileNode *node : *state.root()->children())
        node->setExpanded(true);
    state.watcher()->setActive(true);
    QTRY_COMPARE(state.watcher()->watchedFolders().size(), FolderWatcher::kMaximumFolders);
    QVERIFY(state.watcher()->watchedFolders().contains(folder.path()));
}

// A build writing file after file must not re-list a big folder for each.
void FolderTreeTest::aBurstOfChangesIsListedOnce()
{
    const FolderFixture folder({"a.txt"});
    ConfigStore store;
    FolderState state(folder.url(), &store);
    state.watcher()->setActive(true);
    QSignalSpy listed(state.root(), &FileNode::childrenChanged);
    constexpr int kWrites = 20;
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < kWrites; ++i) {
        folder.add({QStringLiteral("built-%1.o").arg(i)});
        // The watcher hears each one on its own.
        QTest::qWait(5);
    }
    const qint64 lasted = burst.elapsed();
    QTRY_COMPARE(state.root()->children()->size(), kWrites + 1);
    QTest::qWait(2 * FolderWatcher::kSettleMilliseconds);
    // Once a settling time, however many changes came within it (a slow
    // machine stretches the burst over more of them).
    const qint64 allowed = lasted / FolderWatcher::kSettleMilliseconds + 2;
    QVERIFY2(listed.size() <= allowed, qPrintable(QStringLiteral("%1 listings in %2 ms").arg(listed.size()).arg(lasted)));
    QVERIFY(allowed < kWrites);
}

// The tree needs no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(FolderTreeTest)
#include "tst_foldertree.moc"
