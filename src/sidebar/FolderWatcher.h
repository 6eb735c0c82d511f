#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

namespace ruvo {

class FileNode;

// Keeps the open folders of a tree in step with the disk while the
// application is active: each folder whose rows are on screen (expanded,
// with every folder above it expanded) is watched, and one that changes is
// listed again a moment later, once for a burst of changes. Past a budget,
// the deeper folders wait for the re-listing on activation; while the
// application is in the background nothing is watched.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaximumFolders = 256;
    static constexpr int kSettleMilliseconds = 200;

    // Follows the application's state from now on.
    explicit FolderWatcher(FileNode *root, QObject *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The folders being watched, as local paths.
    QStringList watchedFolders() const { return m_watcher.directories(); }

private:
    // Once, on the next turn, however many nodes change meanwhile.
    void scheduleUpdate();
    // A folder watched anew is listed once more a moment later, for what
    // changed between its listing and its watch; not on activation, which
    // re-lists every folder anyway.
    enum class NewlyWatched { Relist, Leave };
    void updateWatches(NewlyWatched newlyWatched);
    void folderChanged(const QString &path);
    void relistChanged();

    QPointer<FileNode> m_root;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QHash<QString, QPointer<FileNode>> m_nodes;
    QSet<QString> m_changed;
    QSet<QString> m_unwatchable;
    bool m_active = false;
    bool m_updatePending = false;
};

} // namespace ruvo
