#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>

#include <unordered_map>

namespace ruvo {

class FileNode;

// A one-column tree over a FileNode tree, for Qt's item views. It keeps its
// own copy of each listed folder's rows and turns every change of a node's
// children into the row removals and insertions that lead from the old rows
// to the new, so a refresh that reuses nodes moves nothing on screen and
// views keep their expanded rows, selection and scroll position.
class FileTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role { URLRole = Qt::UserRole + 1, IsFolderRole };

    explicit FileTreeModel(FileNode *root, QObject *parent = nullptr);
    ~FileTreeModel() override;

    FileNode *root() const { return m_root; }
    // The node of a row; the root for the invalid index.
    FileNode *nodeAt(const QModelIndex &index) const;
    // Invalid for the root and for a node in no listed folder.
    QModelIndex indexOf(const FileNode *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A shown folder's isExpanded was assigned.
    void expansionChanged(const QModelIndex &index, bool expanded);

private:
    // Starts showing a node: observes it and copies its listed rows, deeply.
    void adopt(FileNode *node);
    // Stops showing a node and everything below it.
    void forget(const FileNode *node);
    void childrenChanged(FileNode *node);
    int rowOf(const FileNode *node) const;

    QPointer<FileNode> m_root;
    // Node-based, so a folder's rows stay in place while others come and go.
    std::unordered_map<const FileNode *, QList<FileNode *>> m_rows;
    mutable QHash<const FileNode *, int> m_rowHint;
    mutable QIcon m_folderIcon;
    mutable QIcon m_documentIcon;
};

} // namespace ruvo
