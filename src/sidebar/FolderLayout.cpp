/*
 * Sets up the lasting editor pane in the constructor, then lets compose() add or delete the
 * sidebar pane to match showSidebar(), at once and again on each showSidebarChanged. Repeated
 * calls of compose() are harmless, since a sidebar that already exists is left as it is.
 */
#include "sidebar/FolderLayout.h"

#include "sidebar/FolderState.h"

namespace ruvo {

FolderLayout::FolderLayout(FolderState *folder, SidebarBuilder sidebar, QWidget *editor, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_folder(folder)
    , m_buildSidebar(std::move(sidebar))
    , m_editor(editor)
{
    setObjectName(QStringLiteral("folderLayout"));
    // Neither pane can be dragged away; the limits stop the divider.
    setChildrenCollapsible(false);
    m_editor->setMinimumWidth(kEditorMinimumWidth);
    QSizePolicy policy = m_editor->sizePolicy();
    policy.setHorizontalStretch(1);
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    m_editor->setSizePolicy(policy);
    addWidget(m_editor);

    connect(folder, &FolderState::showSidebarChanged, this, &FolderLayout::compose);
    compose();
}

void FolderLayout::compose()
{
    const bool show = m_folder && m_folder->showSidebar();
    if (!show) {
        // Deleting the widget also takes it out of the splitter and clears the QPointer, so the
        // next show builds a new one.
        delete m_sidebar;
        return;
    }
    if (m_sidebar)
        return;
    m_sidebar = m_buildSidebar();
    m_sidebar->setMinimumWidth(kSidebarMinimumWidth);
    m_sidebar->setMaximumWidth(kSidebarMaximumWidth);
    // A wider window widens the editor; the sidebar keeps its width.
    QSizePolicy policy = m_sidebar->sizePolicy();
    policy.setHorizontalStretch(0);
    m_sidebar->setSizePolicy(policy);
    insertWidget(0, m_sidebar);
    // For a width of 1000 and a handle of 5, the editor gets 775.
    setSizes({kSidebarIdealWidth, qMax(kEditorMinimumWidth, width() - kSidebarIdealWidth - handleWidth())});
}

} // namespace ruvo
