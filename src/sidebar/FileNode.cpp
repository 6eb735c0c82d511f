/*
 * Builds the tree lazily: expanding a folder lists it once, and a refresh lists it again while
 * reusing the nodes that still match. Children are replaced first, then childrenChanged is sent,
 * then the dropped nodes are deleted, and observers depend on that order.
 */
#include "sidebar/FileNode.h"

#include "platform/FileURL.h"
#include "sidebar/DirectoryEntry.h"
#include "sidebar/SidebarFilter.h"

#include <QHash>

namespace ruvo {

FileNode::FileNode(const QUrl &url, bool isDirectory, std::shared_ptr<SidebarFilter> filter, FileNode *parentNode)
    : m_url(url)
    , m_name(lastPathComponent(url))
    , m_isDirectory(isDirectory)
    , m_filter(std::move(filter))
    , m_parentNode(parentNode)
{
}

// The parent node is not passed to QObject as a parent, so the children must be deleted here.
FileNode::~FileNode()
{
    if (m_children)
        qDeleteAll(*m_children);
}

void FileNode::setExpanded(bool expanded)
{
    // Set before loading, because loadChildrenIfNeeded() lists only an expanded node. Collapsing
    // keeps the listing.
    m_isExpanded = expanded;
    loadChildrenIfNeeded();
    emit expandedChanged(expanded);
}

void FileNode::loadChildrenIfNeeded()
{
    if (m_isExpanded && !m_children)
        loadChildren();
}

void FileNode::loadChildren()
{
    if (!m_isDirectory)
        return;
    QHash<QUrl, FileNode *> previous;
    if (m_children) {
        previous.reserve(m_children->size());
        for (FileNode *child : std::as_const(*m_children))
            previous.insert(child->url(), child);
    }

    const QList<DirectoryEntry> entries = listDirectory(m_url, *m_filter);
    QList<FileNode *> children;
    children.reserve(entries.size());
    for (const DirectoryEntry &entry : entries) {
        const auto found = previous.constFind(entry.url);
        // A file replaced by a folder of the same name has the same URL but gets a new node, since
        // a node's kind is fixed.
        if (found != previous.constEnd() && found.value()->isDirectory() == entry.isDirectory) {
            children.append(found.value());
            // Taking the child out of the map saves it from the deletion at the end.
            previous.erase(found);
        } else {
            children.append(new FileNode(entry.url, entry.isDirectory, m_filter, this));
        }
    }

    m_children = std::move(children);
    emit childrenChanged();
    // What is left was not reused: a vanished entry, or one that changed kind.
    qDeleteAll(previous);
}

void FileNode::refresh()
{
    if (!m_isDirectory || !m_children)
        return;
    loadChildren();
    for (FileNode *child : std::as_const(*m_children))
        child->refresh();
}

} // namespace ruvo
