// Listing and re-listing large folders for the sidebar. Opening a folder
// window lists its root on the main thread, so a root of 10,000 entries
// should list in well under 100 ms; a refresh (on every activation of the
// application and after every save into the folder) re-lists each listed
// folder, and with a sidebar on screen turns the differences into row
// insertions and removals rather than a reset of the tree. While ruvo is in
// front the open folders are watched; setting up those watches is timed too.

#include "config/ConfigStore.h"
#include "config/RuvoConfig.h"
#include "sidebar/DirectoryEntry.h"
#include "sidebar/FileNode.h"
#include "sidebar/FileTreeModel.h"
#include "sidebar/FolderState.h"
#include "sidebar/FolderWatcher.h"
#include "sidebar/SidebarFilter.h"
#include "sidebar/SidebarView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace ruvo;

namespace {

// Also printed beside the signal counts, which add up over all the runs of a measurement rather
// than describing one.
constexpr int kRuns = 5;

// CPU time of this thread (user and system) in milliseconds: the machine is
// shared, and wall time would also count whoever else is running.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing {
    // Starts far above any real time so that the first run always replaces it. The two minimums
    // are kept separately, so the CPU and wall figures of one report may come from different runs.
    double cpuMs = 1e30;
    double wallMs = 1e30;
};

// Best of a few runs; `prepare` runs untimed before each.
Timing best(const std::function<void()> &run, const std::function<void()> &prepare = {})
{
    Timing timing;
    for (int i = 0; i < kRuns; ++i) {
        // An empty std::function tests false, so callers without preparation can leave the
        // argument out.
        if (prepare)
            prepare();
        QElapsedTimer wall;
        wall.start();
        // The CPU clock is read last before the run and first after it, inside the wall clock's
        // span, so `prepare` counts in neither.
        const double start = threadMs();
        run();
        timing.cpuMs = std::min(timing.cpuMs, threadMs() - start);
        timing.wallMs = std::min(timing.wallMs, wall.nsecsElapsed() / 1e6);
    }
    return timing;
}

void report(const char *label, const Timing &timing, const QString &note = {})
{
    std::printf("%-58s %8.1f ms CPU %8.1f ms wall  %s\n", label, timing.cpuMs, timing.wallMs, qPrintable(note));
}

void touch(const QString &path)
{
    // Opening for writing creates the file empty; the destructor closes it.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// Names in no particular order, numbered so natural order has work to do.
void fill(const QString &folder, int files, int folders, const QString &stem)
{
    QDir().mkpath(folder);
    // 7919 is prime, so multiplying by it modulo a count that is not a multiple of it visits each
    // number exactly once, out of order: with 100 folders 0, 19, 38, 57 and so on. A count of 0
    // skips the loop and so never reaches the modulo.
    for (int i = 0; i < folders; ++i)
        QDir().mkpath(folder + QStringLiteral("/dir%1").arg((i * 7919) % folders));
    for (int i = 0; i < files; ++i)
        touch(folder + QStringLiteral("/%1%2.txt").arg(stem).arg((i * 7919) % files));
}

// Collects the node and its descendants, parents before children. Comparing two such lists
// compares addresses and order, so they are equal only if a refresh kept the same objects in the
// same places.
QList<const FileNode *> allNodes(const FileNode *node)
{
    QList<const FileNode *> nodes{node};
    // Null children end the descent here, so such a node contributes only itself.
    if (node->children())
        for (const FileNode *child : *node->children())
            nodes += allNodes(child);
    return nodes;
}

// Adds `count` files and removes `count` others, spread over the folder.
void churn(const QString &folder, const QString &stem, int count, int total, int round)
{
    for (int i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the removals evenly: 100 of 9900 gives steps of 99,
        // so round 13 removes 13, 112, 211 up to 9814. While the rounds stay below the step, no
        // two rounds pick the same file, and each removal finds one that still exists.
        const int n = (i * total / count + round) % total;
        QFile::remove(folder + QStringLiteral("/%1%2.txt").arg(stem).arg(n));
        // The round and index in the name make each added file new to the folder, so its total
        // stays constant.
        touch(folder + QStringLiteral("/%1new%2-%3.txt").arg(stem).arg(round).arg(i));
    }
}

void flatFolder(const QString &root)
{
    constexpr int kFiles = 9900;
    constexpr int kFolders = 100;
    fill(root, kFiles, kFolders, QStringLiteral("file"));
    std::printf("flat folder: %d files and %d folders\n", kFiles, kFolders);

    const SidebarFilter filter(defaultConfig().sidebarExclude);
    qsizetype listed = 0;
    const Timing listing = best([&] { listed = listDirectory(QUrl::fromLocalFile(root), filter).size(); });
    report("listDirectory", listing, QStringLiteral("%1 entries").arg(listed));

    ConfigStore store;
    // The state is a local of the lambda, so its destruction is timed along with its creation.
    report("FolderState creation (root listed)", best([&] { FolderState state(QUrl::fromLocalFile(root), &store); }));

    FolderState state(QUrl::fromLocalFile(root), &store);
    // Taken before the refresh and afterwards only compared as pointers, never dereferenced.
    const QList<const FileNode *> before = allNodes(state.root());
    report("refresh, nothing changed", best([&] { state.root()->refresh(); }));
    const QList<const FileNode *> after = allNodes(state.root());
    std::printf("    nodes reused: %s\n", before == after ? "all" : "NOT ALL");

    SidebarView *view = nullptr;
    report("SidebarView over it (model and tree)", best([&] {
        // Deleting null on the first run does nothing; later runs also time the removal of the
        // previous view. The last view stays alive for the refresh measurements below.
        delete view;
        view = new SidebarView(&state, std::nullopt, {});
    }));
    view->resize(240, 800);
    view->show();
    QCoreApplication::processEvents();
    // The spies are attached after the view is shown and its events are processed, so signals from
    // setting it up are not counted.
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(view->model(), &QAbstractItemModel::rowsRemoved);
    int round = 0;
    const Timing churned = best([&] { state.root()->refresh(); },
                                [&] { churn(root, QStringLiteral("file"), 100, kFiles, ++round * 13); });
    // One signal can cover several adjacent rows, so the counts may be lower than the number of
    // files changed.
    report("refresh with sidebar, 100 added and 100 removed", churned,
           QStringLiteral("%1 runs: %2 insert and %3 remove signals, %4 resets")
               .arg(kRuns).arg(inserted.size()).arg(removed.size()).arg(resets.size()));
    // The view holds a pointer to `state`, so it has to go before `state` is destroyed at the end
    // of the function.
    delete view;
}

void expandedTree(const QString &root)
{
    constexpr int kFolders = 20;
    constexpr int kFilesEach = 500;
    for (int f = 0; f < kFolders; ++f)
        fill(root + QStringLiteral("/folder%1").arg(f), kFilesEach, 0, QStringLiteral("note"));
    std::printf("\ntree: %d folders of %d files, all expanded\n", kFolders, kFilesEach);

    ConfigStore store;
    FolderState state(QUrl::fromLocalFile(root), &store);
    for (FileNode *folder : *state.root()->children())
        folder->setExpanded(true);
    SidebarView view(&state, std::nullopt, {});
    view.resize(240, 800);
    view.show();
    QCoreApplication::processEvents();

    const QList<const FileNode *> before = allNodes(state.root());
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(view.model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(view.model(), &QAbstractItemModel::rowsRemoved);
    const Timing unchanged = best([&] { state.root()->refresh(); });
    report("refresh, nothing changed", unchanged,
           QStringLiteral("%1 insert and %2 remove signals").arg(inserted.size()).arg(removed.size()));
    std::printf("    nodes reused: %s\n", before == allNodes(state.root()) ? "all" : "NOT ALL");

    int round = 0;
    const Timing churned = best([&] { state.root()->refresh(); }, [&] {
        ++round;
        for (int f = 0; f < kFolders; ++f)
            churn(root + QStringLiteral("/folder%1").arg(f), QStringLiteral("note"), 10, kFilesEach, round * 7);
    });
    report("refresh, 10 added and 10 removed in every folder", churned,
           QStringLiteral("%1 runs: %2 insert and %3 remove signals, %4 resets, %5 layout changes")
               .arg(kRuns).arg(inserted.size()).arg(removed.size()).arg(resets.size()).arg(layouts.size()));
    FolderWatcher *watcher = state.watcher();
    const Timing watching = best([&] { watcher->setActive(true); }, [&] { watcher->setActive(false); });
    report("watching every open folder (on activation)", watching,
           QStringLiteral("%1 folders watched").arg(watcher->watchedFolders().size()));

    bool expanded = true;
    for (const FileNode *folder : *state.root()->children())
        expanded = expanded && folder->isExpanded() && view.treeView()->isExpanded(view.model()->indexOf(folder));
    std::printf("    folders still expanded in nodes and tree: %s\n", expanded ? "all" : "NOT ALL");
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QApplication is constructed, so the variable must be set
    // before that. A value from the environment takes precedence.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Separate directories keep the files of one benchmark out of the other's listing; both are
    // removed when main returns.
    QTemporaryDir flat;
    QTemporaryDir tree;
    flatFolder(flat.path());
    expandedTree(tree.path());
    return 0;
}
