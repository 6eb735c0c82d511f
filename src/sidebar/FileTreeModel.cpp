#include "sidebar/FileTreeModel.h"

#include "platform/FileURL.h"
#include "sidebar/FileNode.h"

#include <QApplication>
#include <QStyle>

#include <limits>

namespace ruvo {

FileTreeModel::FileTreeModel(FileNode *root, QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(root)
{
    adopt(root);
    // ~FileNode has deleted the children before QObject sends destroyed, so the stored pointers
    // are dropped here without being followed.
    connect(root, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_rows.clear();
        m_rowHint.clear();
        endResetModel();
    });
}

FileTreeModel::~FileTreeModel() = default;

// An invalid index stands for the root, which has no row of its own.
FileNode *FileTreeModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<FileNode *>(index.internalPointer()) : m_root.data();
}

QModelIndex FileTreeModel::indexOf(const FileNode *node) const
{
    if (!node || node == m_root)
        return {};
    const int row = rowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<FileNode *>(node));
}

int FileTreeModel::rowOf(const FileNode *node) const
{
    const auto rows = m_rows.find(node->parentNode());
    if (rows == m_rows.end())
        return -1;
    // Rows move when earlier ones come and go; the hint is checked before use.
    const int hint = m_rowHint.value(node, -1);
    if (hint >= 0 && hint < rows->second.size() && rows->second.at(hint) == node)
        return hint;
    // If a node was at row 5 and two earlier rows went, the hint 5 no longer matches; the search
    // finds 3 and stores that.
    const int row = int(rows->second.indexOf(node));
    if (row >= 0)
        m_rowHint.insert(node, row);
    return row;
}

QModelIndex FileTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto rows = m_rows.find(nodeAt(parent));
    if (rows == m_rows.end() || row >= rows->second.size())
        return {};
    FileNode *node = rows->second.at(row);
    m_rowHint.insert(node, row);
    return createIndex(row, 0, node);
}

QModelIndex FileTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(static_cast<const FileNode *>(child.internalPointer())->parentNode());
}

int FileTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const auto rows = m_rows.find(nodeAt(parent));
    return rows == m_rows.end() ? 0 : int(rows->second.size());
}

int FileTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FileTreeModel::hasChildren(const QModelIndex &parent) const
{
    // A folder not yet listed offers its disclosure triangle all the same.
    const FileNode *node = nodeAt(parent);
    return node && node->isDirectory() && parent.column() <= 0;
}

QVariant FileTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const FileNode *node = nodeAt(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return displayedFileName(node->name());
    case Qt::DecorationRole:
        if (m_folderIcon.isNull()) {
            const QStyle *style = QApplication::style();
            m_folderIcon = QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
            m_documentIcon =
                QIcon::fromTheme(QStringLiteral("text-x-generic"), style->standardIcon(QStyle::SP_FileIcon));
        }
        return node->isDirectory() ? m_folderIcon : m_documentIcon;
    case URLRole:
        return node->url();
    case IsFolderRole:
        return node->isDirectory();
    default:
        return {};
    }
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Any row can carry the keyboard's highlight; the view keeps a click on
    // a folder from selecting it, since that click opens or closes it.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Connects only folders, as files are never listed. Children listed before the model saw them are
// taken over recursively, without row signals: the caller is either the constructor or already
// inside an insertion.
void FileTreeModel::adopt(FileNode *node)
{
    if (!node->isDirectory())
        return;
    connect(node, &FileNode::childrenChanged, this, [this, node] { childrenChanged(node); });
    connect(node, &FileNode::expandedChanged, this, [this, node](bool expanded) {
        if (const QModelIndex index = indexOf(node); index.isValid())
            emit expansionChanged(index, expanded);
    });
    if (!node->children())
        return;
    // The reference is used while the recursion adds entries, so m_rows must be a map whose
    // elements stay put on insertion.
    const QList<FileNode *> &children = m_rows.insert_or_assign(node, *node->children()).first->second;
    for (FileNode *child : children)
        adopt(child);
}

void FileTreeModel::forget(const FileNode *node)
{
    // Without this, a node that is only moved would be connected twice once it is adopted again.
    disconnect(node, nullptr, this, nullptr);
    m_rowHint.remove(node);
    const auto rows = m_rows.find(node);
    if (rows == m_rows.end())
        return;
    for (const FileNode *child : std::as_const(rows->second))
        forget(child);
    m_rows.erase(node);
}

void FileTreeModel::childrenChanged(FileNode *node)
{
    const QList<FileNode *> &now = *node->children();
    const QModelIndex parent = indexOf(node);
    // An invalid parent means the root to the views, so changes of a node that has no row must not
    // be announced under it.
    if (node != m_root && !parent.isValid())
        return;

    const auto found = m_rows.find(node);
    if (found == m_rows.end()) {
        // The first listing of this folder.
        if (now.isEmpty()) {
            // An empty range cannot be announced, but the entry records that the folder has been
            // listed.
            m_rows.emplace(node, QList<FileNode *>());
            return;
        }
        beginInsertRows(parent, 0, int(now.size()) - 1);
        m_rows.emplace(node, now);
        for (FileNode *child : now)
            adopt(child);
        endInsertRows();
        return;
    }

    QList<FileNode *> &rows = found->second;
    QHash<const FileNode *, int> newRow;
    newRow.reserve(now.size());
    for (int i = 0; i < now.size(); ++i)
        newRow.insert(now.at(i), i);

    // Keep the rows that are still listed, in their new order; from the end,
    // a row stays when it comes before the last one kept. Everything else is
    // removed, in runs, from the end so earlier rows keep their numbers.
    QList<bool> keep(rows.size(), false);
    // Example: rows a b c d become b a d. From the end, d (new row 2) is kept, c is gone, b (0) is
    // kept, and a (1) is not below 0, so it is removed and later inserted again.
    int lastKept = std::numeric_limits<int>::max();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const int to = newRow.value(rows.at(i), -1);
        if (to >= 0 && to < lastKept) {
            keep[i] = true;
            lastKept = to;
        }
    }
    for (qsizetype last = rows.size() - 1; last >= 0;) {
        if (keep.at(last)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !keep.at(first - 1))
            --first;
        beginRemoveRows(parent, int(first), int(last));
        // Must come before the rows are taken out, while the pointers are still in the list; the
        // nodes themselves live until the signal returns.
        for (qsizetype i = first; i <= last; ++i)
            forget(rows.at(i));
        rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // The kept rows are now in the new list's order: insert what lies
    // between them, again in runs.
    qsizetype at = 0;
    for (qsizetype k = 0; k < now.size();) {
        if (at < rows.size() && rows.at(at) == now.at(k)) {
            ++at;
            ++k;
            continue;
        }
        // In the example rows are now b d. After b matches, the run is just a: at = 1, start = 1,
        // k = 2, so row 1 is inserted and d moves to row 2.
        const qsizetype start = k;
        while (k < now.size() && !(at < rows.size() && rows.at(at) == now.at(k)))
            ++k;
        beginInsertRows(parent, int(at), int(at + k - start - 1));
        const QList<FileNode *> added = now.mid(start, k - start);
        // Opens the whole gap at once, so later rows shift only once per run; the null places are
        // filled before anyone is told.
        rows.insert(at, added.size(), nullptr);
        for (qsizetype i = 0; i < added.size(); ++i)
            rows[at + i] = added.at(i);
        // A moved node was forgotten above, so this connects it again and rebuilds the lists of
        // its subtree.
        for (FileNode *child : added)
            adopt(child);
        endInsertRows();
        at += added.size();
    }
}

} // namespace ruvo
