#pragma once

#include "platform/HostPlatform.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <optional>

class QAction;
class QMainWindow;

namespace ruvo {

class AppState;
class MainMenu;
class MainWindowController;

// Receives the application's events and owns the list of open windows;
// every path that opens a file or a folder goes through its routing.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    static AppDelegate *instance();

    const QList<MainWindowController *> &windowControllers() const { return m_windowControllers; }

    // Application events.
    void applicationDidFinishLaunching(const QList<QUrl> &openedAtLaunch = {});
    void openURLs(const QList<QUrl> &urls);
    void applicationDidBecomeActive();
    void handleReopen(bool hasVisibleWindows);
    // `ruvo` started again without files while this one runs: on Linux a new
    // untitled window in front, as a launcher or terminal asks for; on macOS
    // the reopen rule.
    void handleLaunchWithoutFiles();
    // Asks about every dirty window in order; false when the user cancelled.
    bool applicationShouldTerminate();
    // The Quit command: asks each dirty window once, then closes every window
    // without asking again and quits.
    void terminate();

    // Routing.
    MainWindowController *openWindow(const std::optional<QUrl> &folderURL = std::nullopt);
    void openFileOrFolder(const QUrl &url);
    // A text file a preview link leads to: opened (or brought forward) like
    // any file, a Markdown file showing its preview at the link's "#name".
    void openLinkedFile(const QUrl &url);
    void openFolder(const QUrl &url);
    void openFromSidebar(const QUrl &url, MainWindowController *controller);
    // The user guide that ships with ruvo, read-only, in Markdown Preview; one
    // window for it, brought forward when it is open already.
    void openUserGuide();
    MainWindowController *targetController() const;
    AppState *targetAppState();
    void updateMenuStates();

    // Called by a controller whose window is closing.
    void controllerWillClose(MainWindowController *controller);
    // Gives a new window the application's menus.
    void installMenuBar(QMainWindow *window);

    // On Linux closing the last window quits: no menu bar or dock would be
    // left to reach ruvo. On macOS ruvo keeps running with its menu bar.
    bool quitsWhenLastWindowCloses = hostPlatform != HostPlatform::macOS;

    QAction *markdownPreviewItem = nullptr;
    QAction *lineNumbersItem = nullptr;
    QAction *sidebarItem = nullptr;

    MainMenu *mainMenu() const { return m_mainMenu; }

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closes every window; their questions were answered by the quit walk.
    void closeAllWithoutAsking();

    QList<MainWindowController *> m_windowControllers;
    MainMenu *m_mainMenu = nullptr;
    QPointer<MainWindowController> m_userGuide;
    bool m_becameActiveWhileModal = false;
};

} // namespace ruvo
