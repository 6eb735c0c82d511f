#include "sidebar/FolderWatcher.h"

#include "sidebar/FileNode.h"

#include <QGuiApplication>
#include <QQueue>

namespace ruvo {

FolderWatcher::FolderWatcher(FileNode *root, QObject *parent)
    : QObject(parent)
    , m_root(root)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &FolderWatcher::relistChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::folderChanged);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setActive(state == Qt::ApplicationActive); });
        setActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    }
}

void FolderWatcher::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        updateWatches(NewlyWatched::Leave);
        return;
    }
    // Coming back re-lists every folder anyway.
    if (const QStringList watched = m_watcher.directories(); !watched.isEmpty())
        m_watcher.removePaths(watched);
    m_nodes.clear();
    m_changed.clear();
    m_unwatchable.clear();
    m_settle.stop();
}

void FolderWatcher::scheduleUpdate()
{
    if (m_updatePending || !m_active)
        return;
    m_updatePending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_updatePending = false;
        updateWatches(NewlyWatched::Relist);
    }, Qt::QueuedConnection);
}

void FolderWatcher::updateWatches(NewlyWatched newlyWatched)
{
    if (!m_active || !m_root)
        return;
    // Shallow folders first, so a deep tree spends the budget on what is
    // nearest the top.
    QHash<QString, QPointer<FileNode>> wanted;
    QQueue<FileNode *> open{{m_root.data()}};
    while (!open.isEmpty()) {
        FileNode *folder = open.dequeue();
        connect(folder, &FileNode::childrenChanged, this, &FolderWatcher::scheduleUpdate, Qt::UniqueConnection);
        if (wanted.size() < kMaximumFolders)
            wanted.insert(folder->url().toLocalFile(), folder);
        if (!folder->children())
            continue;
        for (FileNode *child : *folder->children()) {
            if (!child->isDirectory())
                continue;
            // A folder expanded later joins the watched ones.
            connect(child, &FileNode::expandedChanged, this, &FolderWatcher::scheduleUpdate, Qt::UniqueConnection);
            if (child->isExpanded() && wanted.size() < kMaximumFolders)
                open.enqueue(child);
        }
    }

    const QStringList watched = m_watcher.directories();
    QStringList gone;
    for (const QString &path : watched)
        if (!wanted.contains(path))
            gone << path;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!watched.contains(it.key()) && !m_unwatchable.contains(it.key()))
            added << it.key();
    // A folder that cannot be watched (gone meanwhile, no permission) is not
    // tried again until the next activation, which re-lists it anyway.
    if (!added.isEmpty()) {
        const QStringList failed = m_watcher.addPaths(added);
        for (const QString &path : failed) {
            m_unwatchable.insert(path);
            added.removeOne(path);
        }
    }
    m_nodes = std::move(wanted);
    if (newlyWatched == NewlyWatched::Relist)
        for (const QString &path : std::as_const(added))
            folderChanged(path);
}

void FolderWatcher::folderChanged(const QString &path)
{
    m_changed.insert(path);
    if (!m_settle.isActive())
        m_settle.start();
}

void FolderWatcher::relistChanged()
{
    const QSet<QString> changed = std::exchange(m_changed, {});
    for (const QString &path : changed) {
        // Listed again alone: its open subfolders have watches of their own.
        if (FileNode *folder = m_nodes.value(path); folder && folder->children())
            folder->loadChildren();
    }
}

} // namespace ruvo
