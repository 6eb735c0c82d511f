#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

namespace ruvo {

class AppDelegate;
class AppState;
class ContentView;
class FolderState;

// The window itself: it reports closing and activation to its controller.
class RuvoWindow : public QMainWindow {
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

signals:
    // A close the user asked for; ignore the event to keep the window.
    void shouldClose(QCloseEvent *event);
    void becameKey();
    void frameChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// Makes and runs one window: a document window, or a folder window that also
// shows a folder's tree.
class MainWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr QSize documentWindowSize{720, 480};
    static constexpr QSize folderWindowSize{960, 600};
    static constexpr int cascadeOffset = 24;

    MainWindowController(AppDelegate *delegate, QWidget *cascadeFrom, const std::optional<QUrl> &folderURL);
    ~MainWindowController() override;

    AppState *appState() const { return m_appState.get(); }
    FolderState *folder() const { return m_folder.get(); }
    RuvoWindow *window() const { return m_window.get(); }
    ContentView *contentView() const { return m_contentView; }
    bool isFolderWindow() const { return m_folder != nullptr; }

    void showWindow();
    void bringToFront();
    // Closes without asking about unsaved changes.
    void closeWithoutAsking();

    static QString composeWindowTitle(const QString &title, const std::optional<QUrl> &fileURL,
                                      const FolderState *folder);
    static QString autosaveName(bool folderWindow);

private:
    void placeWindow(QWidget *cascadeFrom);
    QPoint cascadePosition(const QWidget *cascadeFrom) const;
    void subscribe();
    void updateTitle();
    void saveFrame();
    void windowShouldClose(QCloseEvent *event);
    void windowWillClose();

    QPointer<AppDelegate> m_delegate;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<FolderState> m_folder;
    std::unique_ptr<RuvoWindow> m_window;
    ContentView *m_contentView = nullptr;
    QString m_autosaveName; // empty for a cascaded window
    bool m_closingWithoutAsking = false;
    bool m_closed = false;
};

} // namespace ruvo
