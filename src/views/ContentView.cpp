#include "views/ContentView.h"

#include "document/AppState.h"
#include "sidebar/FolderState.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ruvo {

ContentView::ContentView(AppState *appState, FolderState *folder, OpenFromSidebar onOpenFromSidebar, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_folder(folder)
    , m_onOpenFromSidebar(std::move(onOpenFromSidebar))
{
    setMinimumSize(590, 324);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("editor"));
    layout->addWidget(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_appState && m_editor->toPlainText() != m_appState->text())
            m_appState->setText(m_editor->toPlainText());
    });
    connect(appState, &AppState::textChanged, this, &ContentView::recompose);
    recompose();
}

void ContentView::focusContent()
{
    m_editor->setFocus();
}

void ContentView::recompose()
{
    if (m_appState && m_editor->toPlainText() != m_appState->text())
        m_editor->setPlainText(m_appState->text());
}

} // namespace ruvo
