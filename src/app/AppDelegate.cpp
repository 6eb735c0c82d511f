#include "app/AppDelegate.h"

#include "app/MainMenu.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "platform/Dialogs.h"
#include "platform/FileURL.h"
#include "sidebar/FolderState.h"
#include "views/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

namespace ruvo {

namespace {
// Set by the latest constructor and cleared by that same object's destructor; null outside that
// span.
AppDelegate *s_instance = nullptr;
}

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
    s_instance = this;
    // Qt's own rule is switched off so that controllerWillClose decides, by
    // quitsWhenLastWindowCloses, whether the last window ends the application.
    qApp->setQuitOnLastWindowClosed(false);
    // A filter on the application object sees the events of the other objects too, which is why
    // eventFilter compares watched with qApp.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
}

AppDelegate::~AppDelegate()
{
    qApp->removeEventFilter(this);
    // The member list is emptied before the controllers are deleted, so a call back into this
    // object during deletion finds no dying window.
    const QList<MainWindowController *> controllers = m_windowControllers;
    m_windowControllers.clear();
    qDeleteAll(controllers);
    delete m_mainMenu;
    if (s_instance == this)
        s_instance = nullptr;
}

AppDelegate *AppDelegate::instance()
{
    return s_instance;
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Files from the Finder arrive as open events on macOS.
    if (watched == qApp && event->type() == QEvent::FileOpen) {
        openFileOrFolder(static_cast<QFileOpenEvent *>(event)->url());
        return true;
    }
    // A quit asked by the platform (the Dock, the session ending) walks the
    // windows like the Quit command; Qt then closes them, which must not ask
    // a second time.
    if (watched == qApp && event->type() == QEvent::Quit) {
        if (!applicationShouldTerminate()) {
            // Ignoring the event marks the quit as refused, and returning true keeps Qt from
            // processing it further.
            event->ignore();
            return true;
        }
        closeAllWithoutAsking();
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::applicationDidFinishLaunching(const QList<QUrl> &openedAtLaunch)
{
    ConfigStore::shared().reload(ConfigStore::Force::No);
    m_mainMenu = new MainMenu(this);
    // Windows made before the main menu existed could get no menus from installMenuBar, so they
    // get them now.
    for (MainWindowController *controller : std::as_const(m_windowControllers))
        installMenuBar(controller->window());
    // The check for an empty list must follow this call: a launch file that cannot be read opens
    // no window, and the user still gets an untitled one.
    openURLs(openedAtLaunch);
    if (m_windowControllers.isEmpty())
        openWindow();
}

void AppDelegate::openURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        openFileOrFolder(url);
}

void AppDelegate::applicationDidBecomeActive()
{
    // Activation changes while an alert or panel runs (the quit walk brings
    // windows forward); a question asked now would open inside that one.
    if (Dialogs::isModalRunning()) {
        // Several activations during one dialog queue a single retry. The flag is cleared before
        // the retry runs, so if another dialog is up by then, it can queue itself again.
        if (!m_becameActiveWhileModal) {
            m_becameActiveWhileModal = true;
            Dialogs::whenNoModal(this, [this] {
                m_becameActiveWhileModal = false;
                applicationDidBecomeActive();
            });
        }
        return;
    }
    ConfigStore::shared().reloadIfChanged();
    // Folders are watched only while ruvo is in front: coming back is when
    // every listed folder meets the disk again.
    for (MainWindowController *controller : std::as_const(m_windowControllers))
        if (FolderState *folder = controller->folder())
            folder->root()->refresh();
    // Each check may show an alert; work on a copy, since windows may close meanwhile.
    const QList<QPointer<MainWindowController>> controllers(m_windowControllers.begin(), m_windowControllers.end());
    for (const auto &controller : controllers)
        if (controller)
            controller->appState()->checkForExternalChange(controller->window());
}

void AppDelegate::handleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return;
    MainWindowController *controller = targetController();
    if (!controller)
        controller = openWindow();
    controller->bringToFront();
}

void AppDelegate::handleLaunchWithoutFiles()
{
    // A minimized window does not count as visible here, so with all windows minimized the reopen
    // rule brings the target window forward.
    if (hostPlatform == HostPlatform::macOS) {
        bool visible = false;
        for (const MainWindowController *controller : std::as_const(m_windowControllers))
            visible = visible || (controller->window()->isVisible() && !controller->window()->isMinimized());
        handleReopen(visible);
        return;
    }
    openWindow()->bringToFront();
}

bool AppDelegate::applicationShouldTerminate()
{
    const QList<QPointer<MainWindowController>> controllers(m_windowControllers.begin(), m_windowControllers.end());
    for (const auto &controller : controllers) {
        if (!controller || !controller->appState()->isDirty())
            continue;
        controller->bringToFront();
        // Nothing is closed during this walk, so cancelling at the last window leaves the earlier
        // ones open as well.
        if (!controller->appState()->confirmSaveChanges(controller->window()))
            return false;
    }
    return true;
}

void AppDelegate::terminate()
{
    if (!applicationShouldTerminate())
        return;
    closeAllWithoutAsking();
    QApplication::quit();
}

void AppDelegate::closeAllWithoutAsking()
{
    // Closing a window leads to controllerWillClose, which removes it from m_windowControllers;
    // walking that list directly would change it under the loop.
    const QList<QPointer<MainWindowController>> controllers(m_windowControllers.begin(), m_windowControllers.end());
    for (const auto &controller : controllers)
        if (controller)
            controller->closeWithoutAsking();
}

MainWindowController *AppDelegate::openWindow(const std::optional<QUrl> &folderURL)
{
    const bool wantFolder = folderURL.has_value();
    QWidget *cascadeFrom = nullptr;
    MainWindowController *lastOfKind = nullptr;
    // Finds the window to cascade from among those of the same kind, folder or plain: the active
    // one, otherwise the newest. With plain windows A and B open and a folder window active, a new
    // plain window cascades from B. It stays null when there is none of that kind.
    for (MainWindowController *controller : std::as_const(m_windowControllers)) {
        if (controller->isFolderWindow() != wantFolder)
            continue;
        if (controller->window()->isActiveWindow() && !cascadeFrom)
            cascadeFrom = controller->window();
        lastOfKind = controller;
    }
    if (!cascadeFrom && lastOfKind)
        cascadeFrom = lastOfKind->window();

    auto *controller = new MainWindowController(this, cascadeFrom, folderURL);
    // Listed before it is shown, so that whatever showing sets off can already find it. Being last
    // also makes it the fallback of targetController until some window is active.
    m_windowControllers.append(controller);
    controller->showWindow();
    updateMenuStates();
    return controller;
}

void AppDelegate::openFileOrFolder(const QUrl &given)
{
    if (isDirectory(given)) {
        openFolder(standardizedFileURL(given));
        return;
    }
    const QUrl url = standardizedFileURL(given);
    const QUrl normalized = normalizedFileURL(url);
    for (MainWindowController *controller : std::as_const(m_windowControllers)) {
        const std::optional<QUrl> &shown = controller->appState()->currentFileURL();
        if (shown && normalizedFileURL(*shown) == normalized) {
            controller->bringToFront();
            return;
        }
    }
    MainWindowController *target = targetController();
    std::optional<OpenedText> opened = openTextFile(url, target ? target->window() : nullptr);
    if (!opened)
        return;
    const bool reused = target && target->appState()->isUntitledAndEmpty();
    if (!reused)
        target = openWindow();
    if (opened->rest) {
        // Found late, a refusal still leaves what was there before: no
        // window, or the empty one the file was to go into.
        connect(target->appState(), &AppState::loadFailed, target,
                [target, reused](const QUrl &file, const QString &reason) {
                    alertCouldNotOpen(file, reason, target->window());
                    if (!reused)
                        target->closeWithoutAsking();
                }, Qt::SingleShotConnection);
    }
    target->appState()->loadDocument(opened->text, url, std::move(opened->rest));
    target->bringToFront();
}

void AppDelegate::openLinkedFile(const QUrl &url)
{
    const QUrl file = url.adjusted(QUrl::RemoveFragment);
    openFileOrFolder(file);
    const QUrl normalized = normalizedFileURL(standardizedFileURL(file));
    for (MainWindowController *controller : std::as_const(m_windowControllers)) {
        const std::optional<QUrl> &shown = controller->appState()->currentFileURL();
        if (!shown || normalizedFileURL(*shown) != normalized)
            continue;
        const QString suffix = QFileInfo(file.path()).suffix().toLower();
        if (suffix == u"md" || suffix == u"markdown") {
            controller->appState()->setPreviewMode(true);
            if (url.hasFragment())
                controller->contentView()->revealHeading(url.fragment(QUrl::FullyDecoded));
        }
        return;
    }
}

void AppDelegate::openFolder(const QUrl &url)
{
    const QString path = normalizedFileURL(url).toLocalFile();
    for (MainWindowController *controller : std::as_const(m_windowControllers)) {
        if (controller->isFolderWindow() && normalizedFileURL(controller->folder()->rootURL()).toLocalFile() == path) {
            controller->bringToFront();
            return;
        }
    }
    // Chosen before openWindow, since afterwards the new window could be the target. Only a plain
    // window that is untitled and empty gets replaced; it closes after the folder window is up, so
    // the list does not run empty in between.
    QPointer<MainWindowController> replaced = targetController();
    if (replaced && (replaced->isFolderWindow() || !replaced->appState()->isUntitledAndEmpty()))
        replaced = nullptr;
    openWindow(url)->bringToFront();
    if (replaced)
        replaced->closeWithoutAsking();
}

void AppDelegate::openFromSidebar(const QUrl &url, MainWindowController *controller)
{
    if (!controller)
        return;
    for (MainWindowController *other : std::as_const(m_windowControllers)) {
        if (other != controller && other->appState()->isShowingFile(url)) {
            other->bringToFront();
            return;
        }
    }
    AppState *state = controller->appState();
    // A file this window already shows is left alone without a question. Otherwise the user can
    // cancel here, and a file that then fails to read leaves the current document in place.
    if (state->isShowingFile(url) || !state->confirmSaveChanges(controller->window()))
        return;
    if (const std::optional<TextStorage> text = readTextFile(url, controller->window()))
        state->loadDocument(*text, url);
}

void AppDelegate::openUserGuide()
{
    // The guarded pointer becomes null once the guide's controller is deleted, so a guide that was
    // closed opens anew.
    if (m_userGuide) {
        m_userGuide->bringToFront();
        return;
    }
    QFile file(QStringLiteral(":/guide/ruvo-guide.md"));
    const TextStorage text(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    MainWindowController *target = targetController();
    // Unlike openFileOrFolder, this passes over folder windows even when their document is empty.
    if (!target || target->isFolderWindow() || !target->appState()->isUntitledAndEmpty())
        target = openWindow();
    AppState *state = target->appState();
    state->isReadOnly = true;
    // The saved text is set to the same value as the shown text, so the guide does not start out
    // differing from its saved form.
    state->savedText = text;
    state->setText(text);
    state->setWindowTitle(QStringLiteral("ruvo Guide"));
    state->setPreviewMode(true);
    m_userGuide = target;
    target->bringToFront();
    updateMenuStates();
}

MainWindowController *AppDelegate::targetController() const
{
    // Qt knows one active window; it stands for both the key and the main window.
    for (MainWindowController *controller : m_windowControllers)
        if (controller->window()->isActiveWindow())
            return controller;
    // No window is active while another application is in front, for example; the newest window
    // then stands in. The result is null only when no window is open.
    return m_windowControllers.isEmpty() ? nullptr : m_windowControllers.last();
}

// Gives a state in every case, at the price of side effects: it may open a window and brings the
// target forward. Code that only asks about the target uses targetController instead.
AppState *AppDelegate::targetAppState()
{
    MainWindowController *controller = targetController();
    if (!controller)
        controller = openWindow();
    controller->bringToFront();
    return controller->appState();
}

void AppDelegate::updateMenuStates()
{
    // With no window open, the items are unchecked. Each item pointer starts out null, hence the
    // checks before use.
    const MainWindowController *target = targetController();
    if (markdownPreviewItem)
        markdownPreviewItem->setChecked(target && target->appState()->isPreviewMode());
    if (lineNumbersItem)
        lineNumbersItem->setChecked(target && target->appState()->showLineNumbers());
    if (sidebarItem)
        sidebarItem->setChecked(target && target->folder() && target->folder()->showSidebar());
    if (m_mainMenu)
        m_mainMenu->validate();
}

void AppDelegate::controllerWillClose(MainWindowController *controller)
{
    // Removed before the menus are updated, so the closing window can no longer be picked as their
    // target.
    m_windowControllers.removeAll(controller);
    // The window is still inside its close event: release it afterwards.
    controller->deleteLater();
    updateMenuStates();
    if (quitsWhenLastWindowCloses && m_windowControllers.isEmpty()) {
        // Once the close event is over, and only if no window opened meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (m_windowControllers.isEmpty())
                QCoreApplication::quit();
        });
    }
}

void AppDelegate::installMenuBar(QMainWindow *window)
{
    if (m_mainMenu)
        m_mainMenu->install(window->menuBar());
}

} // namespace ruvo
