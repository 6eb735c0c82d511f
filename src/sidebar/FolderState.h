#pragma once

#include "sidebar/FileNode.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace ruvo {

class ConfigStore;
class FolderWatcher;
class SidebarFilter;

// The folder a folder window was opened on: its tree, listed from the root
// at creation, kept in step with the disk while the application is active,
// and the exclusion patterns of the configuration, applied live.
class FolderState : public QObject {
    Q_OBJECT

public:
    // Follows the process-wide configuration store.
    explicit FolderState(const QUrl &rootURL, QObject *parent = nullptr);
    FolderState(const QUrl &rootURL, ConfigStore *configStore, QObject *parent = nullptr);
    ~FolderState() override;

    const QUrl &rootURL() const { return m_rootURL; }
    FileNode *root() const { return m_root.get(); }
    const std::shared_ptr<SidebarFilter> &filter() const { return m_filter; }
    FolderWatcher *watcher() const { return m_watcher.get(); }

    bool showSidebar() const { return m_showSidebar; }
    void setShowSidebar(bool on);

    // Whether the URL is the root folder or lies below it, links resolved.
    bool contains(const QUrl &url) const;

signals:
    void showSidebarChanged(bool on);
    // After any change the views should see, including a sidebar open that
    // wants the selection read again.
    void changed();

private:
    void excludeChanged(const QStringList &patterns);

    QUrl m_rootURL;
    std::shared_ptr<SidebarFilter> m_filter;
    std::unique_ptr<FileNode> m_root;
    // Goes before the tree it watches.
    std::unique_ptr<FolderWatcher> m_watcher;
    bool m_showSidebar = true;
    // The last list seen: an equal one triggers no refresh.
    QStringList m_exclude;
};

} // namespace ruvo
