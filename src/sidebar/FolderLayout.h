#pragma once

#include <QPointer>
#include <QSplitter>

#include <functional>

namespace ruvo {

class FolderState;

// A folder window's content: the sidebar beside the editor area, with a
// divider the user drags. The sidebar exists only while the folder shows
// it; hiding it removes it, so the editor area takes the whole width.
class FolderLayout : public QSplitter {
    Q_OBJECT

public:
    using SidebarBuilder = std::function<QWidget *()>;

    static constexpr int kSidebarMinimumWidth = 160;
    static constexpr int kSidebarIdealWidth = 220;
    static constexpr int kSidebarMaximumWidth = 420;
    static constexpr int kEditorMinimumWidth = 400;

    // The builder makes a new sidebar each time it is shown; the editor area
    // is given once and stays.
    FolderLayout(FolderState *folder, SidebarBuilder sidebar, QWidget *editor, QWidget *parent = nullptr);

    QWidget *sidebar() const { return m_sidebar; }
    QWidget *editor() const { return m_editor; }

private:
    void compose();

    QPointer<FolderState> m_folder;
    SidebarBuilder m_buildSidebar;
    QPointer<QWidget> m_sidebar;
    QWidget *m_editor;
};

} // namespace ruvo
