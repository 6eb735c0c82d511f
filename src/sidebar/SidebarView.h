#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QModelIndex;
class QTreeView;

namespace ruvo {

class FileNode;
class FileTreeModel;
class FolderState;

// The folder's tree as a sidebar list. It keeps no state of its own: what is
// expanded lives in the nodes, so a new sidebar shows the tree as the last
// one left it, and the selected row is always the window's document when
// that row is visible, unless the user is moving the highlight with the
// keyboard. Only a person's pick opens a file (a click on its row, or Return
// or Space on the highlighted one), on the next turn of the event loop; rows
// that a re-listing removes or inserts never open anything.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    using OnOpen = std::function<void(const QUrl &)>;

    SidebarView(FolderState *folder, const std::optional<QUrl> &currentFile, OnOpen onOpen,
                QWidget *parent = nullptr);
    ~SidebarView() override;

    // The file of the window's document, given at every composition.
    void setCurrentFile(const std::optional<QUrl> &currentFile);

    QTreeView *treeView() const { return m_tree; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    FileTreeModel *model() const { return m_model; }

signals:
    // After a pick that is done with the tree: typing goes to the text.
    void textFocusWanted();

private:
    enum class FocusAfterPick { MoveToText, StayInTree };

    void applyExpansion(const QModelIndex &parent, int first, int last);
    void setNodeExpanded(const QModelIndex &index, bool expanded);
    // The user chose a row: a file opens, a folder opens or closes.
    void pick(const QModelIndex &index, FocusAfterPick focus);
    // Selects the row of the current file when it is visible, else nothing.
    void readSelection();
    // Once, on the next turn, however many rows change meanwhile.
    void scheduleReadSelection();
    // The file's row when every folder above it is expanded.
    QModelIndex visibleRowOf(const QUrl &file) const;
    void updateEmptyLabel();

    QPointer<FolderState> m_folder;
    std::optional<QUrl> m_currentFile;
    OnOpen m_onOpen;
    QTreeView *m_tree = nullptr;
    FileTreeModel *m_model = nullptr;
    QLabel *m_emptyLabel = nullptr;
    // Set while the view is changed from the model's side, so the change is
    // not taken for the user's.
    bool m_applying = false;
    bool m_readPending = false;
    // The user moved the highlight by keyboard and is still in the tree.
    bool m_browsing = false;
};

} // namespace ruvo
