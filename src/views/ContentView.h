#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace ruvo {

class AppState;
class FolderState;

// The root of a window's content: what the window shows is recomposed from
// the document and the configuration whenever either changes.
class ContentView : public QWidget {
    Q_OBJECT

public:
    using OpenFromSidebar = std::function<void(const QUrl &)>;
    ContentView(AppState *appState, FolderState *folder, OpenFromSidebar onOpenFromSidebar,
                QWidget *parent = nullptr);

    // Puts the keyboard focus where typing belongs.
    void focusContent();

private:
    void recompose();

    QPointer<AppState> m_appState;
    QPointer<FolderState> m_folder;
    OpenFromSidebar m_onOpenFromSidebar;
    QPlainTextEdit *m_editor = nullptr;
};

} // namespace ruvo
