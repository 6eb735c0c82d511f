#include "sidebar/SidebarView.h"

#include "platform/FileURL.h"
#include "sidebar/FileNode.h"
#include "sidebar/FileTreeModel.h"
#include "sidebar/FolderState.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

namespace ruvo {

namespace {

// Clicking or arrowing onto a folder row leaves the selection alone: only a
// file can be chosen, and the highlight stays on the window's document.
class SidebarTree : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override
    {
        if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
            return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }
};

// The path of a file below a folder, or nothing when it lies elsewhere.
QString relativePath(const QUrl &file, const QUrl &folder)
{
    const QString root = QDir::cleanPath(folder.toLocalFile());
    const QString path = QDir::cleanPath(file.toLocalFile());
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

} // namespace

SidebarView::SidebarView(FolderState *folder, const std::optional<QUrl> &currentFile, OnOpen onOpen, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_currentFile(currentFile)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("sidebar"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_tree = new SidebarTree(this);
    m_tree->setObjectName(QStringLiteral("sidebarTree"));
    m_tree->setAccessibleName(lastPathComponent(folder->rootURL()));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setWordWrap(false);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A single click on a folder already toggles it.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_model = new FileTreeModel(folder->root(), this);
    m_tree->setModel(m_model);
    layout->addWidget(m_tree, 0, 0);

    m_emptyLabel = new QLabel(QStringLiteral("Empty folder"), this);
    m_emptyLabel->setObjectName(QStringLiteral("emptyFolderLabel"));
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    m_emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_emptyLabel, 0, 0, Qt::AlignCenter);

    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) { setNodeExpanded(index, true); });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) { setNodeExpanded(index, false); });
    connect(m_tree, &QTreeView::clicked, this, &SidebarView::rowClicked);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SidebarView::selectionWritten);

    connect(m_model, &FileTreeModel::expansionChanged, this, [this](const QModelIndex &index, bool expanded) {
        m_applying = true;
        m_tree->setExpanded(index, expanded);
        m_applying = false;
        scheduleReadSelection();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        applyExpansion(parent, first, last);
        updateEmptyLabel();
        scheduleReadSelection();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        updateEmptyLabel();
        scheduleReadSelection();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &SidebarView::updateEmptyLabel);
    // A first listing that finds nothing inserts no rows.
    connect(folder->root(), &FileNode::childrenChanged, this, &SidebarView::updateEmptyLabel);
    connect(folder, &FolderState::changed, this, &SidebarView::readSelection);

    applyExpansion({}, 0, m_model->rowCount() - 1);
    updateEmptyLabel();
    readSelection();
}

SidebarView::~SidebarView() = default;

void SidebarView::setCurrentFile(const std::optional<QUrl> &currentFile)
{
    if (currentFile == m_currentFile)
        return;
    m_currentFile = currentFile;
    readSelection();
}

// New rows show the expansion their nodes hold, all the way down: a sidebar
// shown again, or a reused folder listed at a new place, opens as it was.
void SidebarView::applyExpansion(const QModelIndex &parent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        const FileNode *node = m_model->nodeAt(index);
        if (!node->isDirectory())
            continue;
        if (node->isExpanded()) {
            m_applying = true;
            m_tree->expand(index);
            m_applying = false;
        }
        applyExpansion(index, 0, m_model->rowCount(index) - 1);
    }
}

void SidebarView::setNodeExpanded(const QModelIndex &index, bool expanded)
{
    if (m_applying)
        return;
    FileNode *node = m_model->nodeAt(index);
    if (node->isExpanded() != expanded)
        node->setExpanded(expanded);
}

void SidebarView::rowClicked(const QModelIndex &index)
{
    FileNode *node = m_model->nodeAt(index);
    if (index.isValid() && node->isDirectory())
        node->setExpanded(!node->isExpanded());
}

void SidebarView::selectionWritten()
{
    if (m_applying)
        return;
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    const FileNode *node = rows.isEmpty() ? nullptr : m_model->nodeAt(rows.first());
    // Nothing, or a folder: the highlight goes back to the document.
    if (!node || node->isDirectory()) {
        scheduleReadSelection();
        return;
    }
    // The row of the document shown: nothing to open.
    if (m_currentFile && rows.first() == visibleRowOf(*m_currentFile))
        return;
    const QUrl url = node->url();
    // The open runs after this event; reading the selection again afterwards
    // puts the highlight on whatever the window then shows (the same file if
    // the open was refused or went to another window).
    QObject *context = m_folder ? static_cast<QObject *>(m_folder.data()) : this;
    QTimer::singleShot(0, context, [folder = m_folder, onOpen = m_onOpen, url] {
        if (onOpen)
            onOpen(url);
        if (folder)
            emit folder->changed();
    });
}

void SidebarView::scheduleReadSelection()
{
    if (m_readPending)
        return;
    m_readPending = true;
    QTimer::singleShot(0, this, [this] {
        m_readPending = false;
        readSelection();
    });
}

void SidebarView::readSelection()
{
    const QModelIndex target = m_currentFile ? visibleRowOf(*m_currentFile) : QModelIndex();
    QItemSelectionModel *selection = m_tree->selectionModel();
    m_applying = true;
    if (!target.isValid()) {
        selection->clearSelection();
    } else if (selection->selectedRows() != QModelIndexList{target}) {
        selection->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    }
    m_applying = false;
}

QModelIndex SidebarView::visibleRowOf(const QUrl &file) const
{
    if (!m_folder)
        return {};
    // The path below the root as the rows name it; failing that, with links
    // resolved on both sides, for a document opened by another name.
    QString relative = relativePath(file, m_folder->rootURL());
    if (relative.isEmpty())
        relative = relativePath(normalizedFileURL(file), normalizedFileURL(m_folder->rootURL()));
    if (relative.isEmpty())
        return {};

    const FileNode *node = m_folder->root();
    const QStringList names = relative.split(u'/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A folder above the file that is collapsed hides its row.
        if (!node->isExpanded() || !node->children())
            return {};
        const FileNode *next = nullptr;
        for (const FileNode *child : *node->children())
            if (child->name() == names.at(i)) {
                next = child;
                break;
            }
        if (!next)
            return {};
        node = next;
    }
    return node->isDirectory() ? QModelIndex() : m_model->indexOf(node);
}

void SidebarView::updateEmptyLabel()
{
    const FileNode *root = m_folder ? m_folder->root() : nullptr;
    m_emptyLabel->setHidden(root && root->children() && !root->children()->isEmpty());
}

} // namespace ruvo
