#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace ruvo {

class SidebarFilter;

// One entry of a folder window's tree. A folder is listed the first time it
// is expanded and keeps its listing from then on; only refresh lists it
// again. A node owns its children.
class FileNode : public QObject {
    Q_OBJECT

public:
    FileNode(const QUrl &url, bool isDirectory, std::shared_ptr<SidebarFilter> filter,
             FileNode *parentNode = nullptr);
    ~FileNode() override;

    // The node's identity in the views.
    const QUrl &url() const { return m_url; }
    const QString &name() const { return m_name; }
    bool isDirectory() const { return m_isDirectory; }
    const std::shared_ptr<SidebarFilter> &filter() const { return m_filter; }
    // Null for the root of a tree.
    FileNode *parentNode() const { return m_parentNode; }

    // Absent until the folder is first listed.
    const std::optional<QList<FileNode *>> &children() const { return m_children; }

    bool isExpanded() const { return m_isExpanded; }
    // Lists the folder on its first expansion, before observers hear of it.
    void setExpanded(bool expanded);

    void loadChildrenIfNeeded();
    // Lists the folder again, keeping each child whose URL and kind are
    // unchanged, with its own listing and expansion.
    void loadChildren();
    // Lists again every folder of this subtree that was listed before, depth
    // first; folders never listed stay unlisted.
    void refresh();

signals:
    // Sent on every assignment of the children. Nodes that left the list are
    // deleted only after the signal, so observers may still compare them.
    void childrenChanged();
    void expandedChanged(bool expanded);

private:
    QUrl m_url;
    QString m_name;
    bool m_isDirectory;
    std::shared_ptr<SidebarFilter> m_filter;
    FileNode *m_parentNode;
    std::optional<QList<FileNode *>> m_children;
    bool m_isExpanded = false;
};

} // namespace ruvo
