#pragma once

#include "document/SearchMatches.h"
#include "editor/MacEditorView.h"
#include "editor/SearchBarView.h"
#include "markdown/MarkdownPreviewView.h"
#include "sidebar/SidebarView.h"
#include "views/AboutView.h"
#include "views/ExportProgressView.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace ruvo {

class AppState;
class ConfigStore;
class FolderLayout;
class FolderState;

// The root of a window's content. It holds no document state: what the
// window shows (the editor or, in preview mode, the rendered Markdown, with
// the find bar floating over either, the About sheet, the export progress
// sheet, and in a folder window the folder's sidebar beside them) is
// recomposed from the document, the configuration and the folder whenever
// one changes, at most once per event-loop turn.
class ContentView : public QWidget {
    Q_OBJECT

public:
    using OpenFromSidebar = std::function<void(const QUrl &)>;

    static constexpr QSize kMinimumSize{590, 324};

    // Observes the process-wide configuration store.
    ContentView(AppState *appState, FolderState *folder, OpenFromSidebar onOpenFromSidebar,
                QWidget *parent = nullptr);
    ContentView(AppState *appState, ConfigStore *configStore, FolderState *folder,
                OpenFromSidebar onOpenFromSidebar, QWidget *parent = nullptr);

    // Puts the keyboard focus where typing belongs.
    void focusContent();
    // Opens a text file that a link in the preview leads to; without one,
    // such links go to the desktop like any other file.
    void setOpenLinkedFile(OpenFromSidebar openLinkedFile) { m_openLinkedFile = std::move(openLinkedFile); }
    // Scrolls the preview, once composed and laid out, to the heading a
    // "#name" link names.
    void revealHeading(const QString &name);

    // What the editor and the find bar are given, from the document, the
    // configuration and the document's matches composed with them.
    static MacEditorView::Inputs editorInputs(AppState *appState, const ConfigStore &configStore,
                                              const QList<MatchRange> &matches);
    static SearchBarView::Inputs searchBarInputs(const AppState &appState, const QList<MatchRange> &matches);
    // What the preview renders: the text, relative links and images from its
    // folder; and the find bar's search it emphasises while the bar is shown.
    static MarkdownPreviewView::Inputs previewInputs(const AppState &appState);
    static PreviewSearch previewSearch(const AppState &appState, const QList<MatchRange> &matches,
                                       const QPalette &palette);

    // The children of the latest composition; the editor and the preview
    // never exist together.
    MacEditorView *editorView() const { return m_editor; }
    MarkdownPreviewView *previewView() const { return m_preview; }
    AboutView *aboutView() const { return m_about; }
    ExportProgressView *exportProgressView() const { return m_exportProgress; }
    SearchBarView *searchBar() const { return m_searchBar; }
    QWidget *editorStack() const { return m_stack; }
    // In a folder window only; the sidebar only while it is shown.
    FolderLayout *folderLayout() const { return m_folderLayout; }
    SidebarView *sidebarView() const { return m_sidebar; }

signals:
    // After every recomposition, which gathers all changes of one event-loop turn.
    void composed();

private:
    void scheduleRecompose();
    void recompose();
    void showEditor(const MacEditorView::Inputs &inputs);
    void showPreview(const MarkdownPreviewView::Inputs &inputs);
    void showAbout(bool shown);
    void showExportProgress(bool shown);
    void stepMatch(bool forward);

    QPointer<AppState> m_appState;
    QPointer<ConfigStore> m_configStore;
    QPointer<FolderState> m_folder;
    OpenFromSidebar m_onOpenFromSidebar;
    OpenFromSidebar m_openLinkedFile;

    QWidget *m_stack = nullptr;
    FolderLayout *m_folderLayout = nullptr;
    QPointer<SidebarView> m_sidebar;
    MacEditorView *m_editor = nullptr;
    MarkdownPreviewView *m_preview = nullptr;
    QPointer<AboutView> m_about;
    QPointer<ExportProgressView> m_exportProgress;
    SearchBarView *m_searchBar = nullptr;
    QLabel *m_loadingStatus = nullptr; // shown while the file is still being read
    // The match list the user sees: steps move within it.
    QList<MatchRange> m_composedMatches;
    bool m_recomposePending = false;
    QString m_pendingHeading;
};

} // namespace ruvo
