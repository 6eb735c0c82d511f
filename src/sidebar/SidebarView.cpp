#include "sidebar/SidebarView.h"

#include "platform/FileURL.h"
#include "sidebar/FileNode.h"
#include "sidebar/FileTreeModel.h"
#include "sidebar/FolderState.h"

#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

namespace ruvo {

namespace {

// The highlight moves only by the user's hand: a current row the view moves
// by itself (its row removed by a re-listing) selects nothing, and a click on
// a folder, which opens or closes it, leaves the highlight where it was.
// Return, Enter and Space act on the highlighted row instead of going to the
// view, and leaving the tree ends keyboard browsing.
class SidebarTree : public QTreeView {
public:
    using QTreeView::QTreeView;

    std::function<void(const QModelIndex &, int key)> onActivationKey;
    std::function<void()> onBrowsed;
    std::function<void()> onFocusLeft;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override
    {
        if (!event)
            return QItemSelectionModel::NoUpdate;
        const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                           || event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseMove;
        if (mouse && index.isValid() && index.data(FileTreeModel::IsFolderRole).toBool())
            return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Select:
            if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
                break;
            if (onActivationKey)
                onActivationKey(currentIndex(), event->key());
            event->accept();
            return;
        default:
            break;
        }
        const QModelIndex before = currentIndex();
        QTreeView::keyPressEvent(event);
        if (currentIndex() != before && onBrowsed)
            onBrowsed();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QTreeView::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason && onFocusLeft)
            onFocusLeft();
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

    auto *tree = new SidebarTree(this);
    tree->onActivationKey = [this](const QModelIndex &index, int key) {
        // Return is done with the tree, as a click is; Space keeps browsing.
        pick(index, key == Qt::Key_Space ? FocusAfterPick::StayInTree : FocusAfterPick::MoveToText);
    };
    tree->onBrowsed = [this] { m_browsing = true; };
    tree->onFocusLeft = [this] {
        if (m_browsing) {
            m_browsing = false;
            readSelection();
        }
    };
    m_tree = tree;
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
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        pick(index, FocusAfterPick::MoveToText);
    });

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

SidebarView::~SidebarView()
{
    // The tree outlives this part of the object and may still lose focus.
    auto *tree = static_cast<SidebarTree *>(m_tree);
    tree->onActivationKey = {};
    tree->onBrowsed = {};
    tree->onFocusLeft = {};
}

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

void SidebarView::pick(const QModelIndex &index, FocusAfterPick focus)
{
    if (!index.isValid())
        return;
    FileNode *node = m_model->nodeAt(index);
    if (node->isDirectory()) {
        node->setExpanded(!node->isExpanded());
        return;
    }
    m_browsing = false;
    const bool shown = m_currentFile && index == visibleRowOf(*m_currentFile);
    // The open runs after this event; reading the selection again afterwards
    // puts the highlight on whatever the window then shows (the same file if
    // the open was refused or went to another window).
    QObject *context = m_folder ? static_cast<QObject *>(m_folder.data()) : this;
    QTimer::singleShot(0, context, [self = QPointer<SidebarView>(this), folder = m_folder, onOpen = m_onOpen,
                                    url = node->url(), shown, focus] {
        if (!shown && onOpen)
            onOpen(url);
        if (folder)
            emit folder->changed();
        if (self && focus == FocusAfterPick::MoveToText)
            emit self->textFocusWanted();
    });
}

void SidebarView::scheduleReadSelection()
{
    // Rows that come and go while the user browses leave the highlight to
    // the view; leaving the tree brings it back to the document.
    if (m_browsing || m_readPending)
        return;
    m_readPending = true;
    QTimer::singleShot(0, this, [this] {
        m_readPending = false;
        if (!m_browsing)
            readSelection();
    });
}

void SidebarView::readSelection()
{
    m_browsing = false;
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
