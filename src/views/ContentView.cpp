#include "views/ContentView.h"

#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "editor/RuvoTextView.h"
#include "sidebar/FolderLayout.h"
#include "sidebar/FolderState.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace ruvo {

ContentView::ContentView(AppState *appState, FolderState *folder, OpenFromSidebar onOpenFromSidebar, QWidget *parent)
    : ContentView(appState, &ConfigStore::shared(), folder, std::move(onOpenFromSidebar), parent)
{
}

ContentView::ContentView(AppState *appState, ConfigStore *configStore, FolderState *folder,
                         OpenFromSidebar onOpenFromSidebar, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_configStore(configStore)
    , m_folder(folder)
    , m_onOpenFromSidebar(std::move(onOpenFromSidebar))
{
    setMinimumSize(kMinimumSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The editor stack: the editor or the preview, filling it, and the find
    // bar in front, placed by itself at the top centre.
    m_stack = new QWidget(this);
    m_stack->setObjectName(QStringLiteral("editorStack"));
    auto *stackLayout = new QVBoxLayout(m_stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    if (folder) {
        // A sidebar shown again is a new one, reading the document as it is then.
        m_folderLayout = new FolderLayout(folder, [this] {
            m_sidebar = new SidebarView(m_folder, m_appState->currentFileURL(), m_onOpenFromSidebar);
            return m_sidebar.data();
        }, m_stack, this);
        layout->addWidget(m_folderLayout);
    } else {
        layout->addWidget(m_stack);
    }

    SearchBarView::Actions actions;
    actions.onTextChanged = [this](const QString &text) {
        if (m_appState)
            m_appState->setSearchText(text);
    };
    actions.onVisibleChanged = [this](bool visible) {
        if (m_appState)
            m_appState->setShowSearchBar(visible);
    };
    actions.onNext = [this] { stepMatch(true); };
    actions.onPrevious = [this] { stepMatch(false); };
    m_searchBar = new SearchBarView(std::move(actions), m_stack);

    connect(appState, &AppState::changed, this, &ContentView::scheduleRecompose);
    if (configStore)
        connect(configStore, &ConfigStore::changed, this, &ContentView::scheduleRecompose);
    // The window opens with its content in place.
    recompose();
}

void ContentView::focusContent()
{
    if (m_editor)
        m_editor->textView()->setFocus(Qt::OtherFocusReason);
    else if (m_preview)
        m_preview->setFocus(Qt::OtherFocusReason);
}

MacEditorView::Inputs ContentView::editorInputs(AppState *appState, const ConfigStore &configStore,
                                                const QList<MatchRange> &matches)
{
    MacEditorView::Inputs inputs;
    inputs.text = appState->text();
    inputs.onTextEdited = [state = QPointer<AppState>(appState)](const QString &text) {
        if (state)
            state->setText(text);
    };
    // With the bar closed the search is not shown, but the document keeps it.
    inputs.searchString = appState->showSearchBar() ? appState->searchText() : QString();
    inputs.matches = matches;
    if (const auto current = appState->currentMatch(matches))
        inputs.currentMatchIndex = int(*current);
    inputs.isSearchVisible = appState->showSearchBar();
    inputs.showLineNumbers = appState->showLineNumbers();
    inputs.config = configStore.config();
    inputs.language = configStore.syntax().languageFor(appState->currentFileURL());
    inputs.documentURL = appState->currentFileURL();
    return inputs;
}

SearchBarView::Inputs ContentView::searchBarInputs(const AppState &appState, const QList<MatchRange> &matches)
{
    SearchBarView::Inputs inputs;
    inputs.text = appState.searchText();
    inputs.isVisible = appState.showSearchBar();
    inputs.matchCount = int(matches.size());
    if (const auto current = appState.currentMatch(matches))
        inputs.currentMatchIndex = int(*current);
    return inputs;
}

void ContentView::scheduleRecompose()
{
    if (m_recomposePending)
        return;
    m_recomposePending = true;
    QMetaObject::invokeMethod(this, &ContentView::recompose, Qt::QueuedConnection);
}

void ContentView::recompose()
{
    m_recomposePending = false;
    // The store is process-wide and outlives every window; the document
    // outlives its window's content.
    if (!m_appState || !m_configStore)
        return;
    AppState *state = m_appState;
    const QList<MatchRange> matches = state->matches();
    m_composedMatches = matches;
    if (state->isPreviewMode()) {
        showPreview(state->text());
    } else {
        showEditor(editorInputs(state, *m_configStore, matches));
    }
    m_searchBar->update(searchBarInputs(*state, matches));
    if (m_sidebar)
        m_sidebar->setCurrentFile(state->currentFileURL());
    emit composed();
}

void ContentView::showEditor(const MacEditorView::Inputs &inputs)
{
    if (m_preview) {
        delete m_preview;
        m_preview = nullptr;
        m_previewText.clear();
    }
    if (m_editor) {
        m_editor->updateView(inputs);
        return;
    }
    // A new editor every time the preview is left, built from the document.
    m_editor = new MacEditorView(inputs, m_stack);
    m_stack->layout()->addWidget(m_editor);
    m_editor->show();
    m_searchBar->raise();
}

// Stands in for the rendered preview until it exists: the raw text, read-only,
// never written back.
void ContentView::showPreview(const QString &text)
{
    if (m_editor) {
        delete m_editor;
        m_editor = nullptr;
    }
    if (!m_preview) {
        m_preview = new QTextBrowser(m_stack);
        m_preview->setObjectName(QStringLiteral("previewPlaceholder"));
        m_preview->setReadOnly(true);
        m_preview->setOpenLinks(false);
        m_stack->layout()->addWidget(m_preview);
        m_preview->show();
        m_searchBar->raise();
        m_previewText = text;
        m_preview->setPlainText(text);
    } else if (text != m_previewText) {
        m_previewText = text;
        m_preview->setPlainText(text);
    }
}

void ContentView::stepMatch(bool forward)
{
    if (!m_appState)
        return;
    if (forward)
        m_appState->selectNextMatch(m_composedMatches);
    else
        m_appState->selectPreviousMatch(m_composedMatches);
}

} // namespace ruvo
