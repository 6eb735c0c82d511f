#include "views/ContentView.h"

#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "editor/RuvoTextView.h"
#include "platform/Dialogs.h"
#include "sidebar/FolderLayout.h"
#include "sidebar/FolderState.h"
#include "views/AboutView.h"

#include <QLabel>
#include <QTimer>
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
            connect(m_sidebar, &SidebarView::textFocusWanted, this, &ContentView::focusContent);
            return m_sidebar.data();
        }, m_stack, this);
        layout->addWidget(m_folderLayout);
    } else {
        layout->addWidget(m_stack);
    }
    m_loadingStatus = new QLabel(QStringLiteral("Loading… The file can be edited once it is read."), this);
    m_loadingStatus->setObjectName(QStringLiteral("loadingStatus"));
    m_loadingStatus->setContentsMargins(8, 3, 8, 3);
    m_loadingStatus->setVisible(appState->isLoading());
    layout->addWidget(m_loadingStatus);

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
    inputs.onTextEdited = [state = QPointer<AppState>(appState)](const TextStorage &text,
                                                                 std::optional<TextEdit> edit) {
        if (state)
            state->setText(text, edit);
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
    inputs.isReadOnly = appState->isReadOnly || appState->isLoading();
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

MarkdownPreviewView::Inputs ContentView::previewInputs(const AppState &appState)
{
    return {appState.text().toString(), appState.documentDirectory()};
}

PreviewSearch ContentView::previewSearch(const AppState &appState, const QList<MatchRange> &matches,
                                         const QPalette &palette)
{
    PreviewSearch search;
    if (!appState.showSearchBar())
        return search;
    search.text = appState.searchText();
    search.current = appState.currentMatch(matches);
    search.currentColor = MacEditorView::currentMatchColor(palette);
    search.otherColor = MacEditorView::otherMatchColor(palette);
    search.textColor = MacEditorView::matchTextColor(palette);
    return search;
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
        showPreview(previewInputs(*state));
        m_preview->setSearch(previewSearch(*state, matches, m_preview->palette()));
    } else {
        MacEditorView::Inputs inputs = editorInputs(state, *m_configStore, matches);
        inputs.topInset = state->showSearchBar() ? m_searchBar->clearance() : 0;
        showEditor(inputs);
    }
    m_searchBar->update(searchBarInputs(*state, matches));
    if (m_sidebar)
        m_sidebar->setCurrentFile(state->currentFileURL());
    showAbout(state->showAbout());
    showExportProgress(state->isPrefetchingImages());
    m_loadingStatus->setVisible(state->isLoading());
    if (m_preview && !m_pendingHeading.isEmpty()) {
        // After the window has given the preview its size and laid it out.
        QTimer::singleShot(0, m_preview, [preview = QPointer<MarkdownPreviewView>(m_preview),
                                          name = std::exchange(m_pendingHeading, QString())] {
            if (preview)
                preview->scrollToHeading(name);
        });
    }
    emit composed();
}

void ContentView::showEditor(const MacEditorView::Inputs &inputs)
{
    if (m_preview) {
        delete m_preview;
        m_preview = nullptr;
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

void ContentView::showPreview(const MarkdownPreviewView::Inputs &inputs)
{
    if (m_editor) {
        delete m_editor;
        m_editor = nullptr;
    }
    if (!m_preview) {
        m_preview = new MarkdownPreviewView(
            [this](const QUrl &url) {
                if (m_openLinkedFile)
                    m_openLinkedFile(url);
                else
                    Dialogs::current().openExternally(url);
            },
            m_stack);
        m_stack->layout()->addWidget(m_preview);
        m_preview->show();
        m_searchBar->raise();
    }
    // Renders only when the Markdown or its folder changed.
    m_preview->updateView(inputs);
}

// The sheet follows the document's flag; closing it clears the flag.
void ContentView::showAbout(bool shown)
{
    if (shown && !m_about) {
        m_about = new AboutView(window());
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_about, &QDialog::finished, this, [this] {
            if (m_appState)
                m_appState->setShowAbout(false);
        });
        m_about->open();
    } else if (!shown && m_about) {
        m_about->close();
    }
}

// The image fetch of a Markdown export opens and closes the sheet through the
// document; the sheet's Cancel only asks the fetch to stop.
void ContentView::showExportProgress(bool shown)
{
    if (shown && !m_exportProgress) {
        m_exportProgress = new ExportProgressView(m_appState, window());
        m_exportProgress->open();
    } else if (!shown && m_exportProgress) {
        // Not close(): the sheet takes a close for Cancel.
        m_exportProgress->hide();
        m_exportProgress->deleteLater();
        m_exportProgress = nullptr;
    }
}

void ContentView::revealHeading(const QString &name)
{
    m_pendingHeading = name;
    scheduleRecompose();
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
