#include "app/MainWindowController.h"

#include "app/AppDelegate.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "platform/FileURL.h"
#include "sidebar/FolderState.h"
#include "views/ContentView.h"

#include <QCloseEvent>
#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace ruvo {

namespace {

// Qt reads "[*]" in a window title as the place of the edited mark; a file
// named "x[*].txt" must show as it is.
QString verbatim(const QString &text)
{
    QString escaped = text;
    escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return escaped;
}

QString titleWithEditedMark(const QString &title)
{
    return verbatim(title) + QStringLiteral("[*]");
}

} // namespace

void RuvoWindow::closeEvent(QCloseEvent *event)
{
    emit shouldClose(event);
}

void RuvoWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit becameKey();
}

void RuvoWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    emit frameChanged();
}

void RuvoWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    emit frameChanged();
}

MainWindowController::MainWindowController(AppDelegate *delegate, QWidget *cascadeFrom,
                                           const std::optional<QUrl> &folderURL)
    : m_delegate(delegate)
    , m_appState(std::make_unique<AppState>())
{
    if (folderURL)
        m_folder = std::make_unique<FolderState>(*folderURL);
    m_appState->defaultSaveDirectory = folderURL;
    // Saving a configuration file from the editor applies it at once.
    m_appState->saveListener = [](const QUrl &url) { ConfigStore::shared().noteSaved(url); };

    m_window = std::make_unique<RuvoWindow>();
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWindowTitle(titleWithEditedMark(m_appState->windowTitle()));
    placeWindow(cascadeFrom);

    QPointer<MainWindowController> self(this);
    m_contentView = new ContentView(m_appState.get(), m_folder.get(), [self](const QUrl &url) {
        if (self && self->m_delegate)
            self->m_delegate->openFromSidebar(url, self);
    });
    // A text file a preview link leads to opens in ruvo, as any file opened.
    m_contentView->setOpenLinkedFile([self](const QUrl &url) {
        if (self && self->m_delegate)
            self->m_delegate->openLinkedFile(url);
    });
    m_window->setCentralWidget(m_contentView);
    if (m_delegate)
        m_delegate->installMenuBar(m_window.get());

    connect(m_window.get(), &RuvoWindow::shouldClose, this, &MainWindowController::windowShouldClose);
    connect(m_window.get(), &RuvoWindow::becameKey, this, [this] {
        if (m_delegate)
            m_delegate->updateMenuStates();
    });
    connect(m_window.get(), &RuvoWindow::frameChanged, this, &MainWindowController::saveFrame);
    subscribe();
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::placeWindow(QWidget *cascadeFrom)
{
    const QSize size = m_folder ? folderWindowSize : documentWindowSize;
    QPoint centre(0, 0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        centre = screen->availableGeometry().center();
    m_window->setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));

    if (cascadeFrom) {
        m_window->move(cascadePosition(cascadeFrom));
        return;
    }
    // Only the first window of a kind remembers its frame between runs.
    m_autosaveName = autosaveName(m_folder != nullptr);
    const QByteArray saved = QSettings().value(m_autosaveName).toByteArray();
    if (!saved.isEmpty())
        m_window->restoreGeometry(saved);
}

QPoint MainWindowController::cascadePosition(const QWidget *cascadeFrom) const
{
    // The whole frame stays on the key window's screen; a window that would
    // leave it starts again at the screen's top left, as cascading does.
    const QWidget *key = QApplication::activeWindow();
    const QScreen *screen = (key ? key : cascadeFrom)->screen();
    const QPoint next = cascadeFrom->pos() + QPoint(cascadeOffset, cascadeOffset);
    if (!screen)
        return next;
    const QRect available = screen->availableGeometry();
    // The new window has no frame yet: it will get one like its neighbour's.
    const QSize frameExtra = cascadeFrom->frameGeometry().size() - cascadeFrom->geometry().size();
    const QRect frame(next, m_window->size() + frameExtra);
    return available.contains(frame) ? next : available.topLeft();
}

QString MainWindowController::autosaveName(bool folderWindow)
{
    return folderWindow ? QStringLiteral("RuvoFolderWindow") : QStringLiteral("RuvoMainWindow");
}

void MainWindowController::saveFrame()
{
    if (!m_autosaveName.isEmpty() && m_window->isVisible())
        QSettings().setValue(m_autosaveName, m_window->saveGeometry());
}

void MainWindowController::subscribe()
{
    AppState *state = m_appState.get();
    // Handlers run on a later turn of the event loop, when the new values are in place.
    connect(state, &AppState::windowTitleChanged, this, &MainWindowController::updateTitle, Qt::QueuedConnection);
    connect(state, &AppState::currentFileURLChanged, this, &MainWindowController::updateTitle, Qt::QueuedConnection);
    QTimer::singleShot(0, this, &MainWindowController::updateTitle);

    if (m_folder) {
        // Inside the save itself, so the tree shows a new file at once.
        connect(state, &AppState::didSave, this, [this](const QUrl &url) {
            if (m_folder->contains(url))
                m_folder->root()->refresh();
        });
        connect(m_folder.get(), &FolderState::showSidebarChanged, this, [this] {
            if (m_delegate)
                m_delegate->updateMenuStates();
        }, Qt::QueuedConnection);
    }
    connect(state, &AppState::dirtyChanged, m_window.get(), &QWidget::setWindowModified, Qt::QueuedConnection);
    const auto updateMenus = [this] {
        if (m_delegate)
            m_delegate->updateMenuStates();
    };
    connect(state, &AppState::previewModeChanged, this, updateMenus, Qt::QueuedConnection);
    connect(state, &AppState::showLineNumbersChanged, this, updateMenus, Qt::QueuedConnection);
    connect(state, &AppState::loadingChanged, this, updateMenus, Qt::QueuedConnection);
}

void MainWindowController::updateTitle()
{
    const std::optional<QUrl> file = m_appState->currentFileURL();
    const QString title = composeWindowTitle(m_appState->windowTitle(), file, m_folder.get());
    // The edited mark belongs to the document's name: "notes.md* — project",
    // never after the folder's.
    const QString name = displayedFileName(m_appState->windowTitle());
    if (m_folder && file && title.startsWith(name))
        m_window->setWindowTitle(titleWithEditedMark(name) + verbatim(title.mid(name.size())));
    else
        m_window->setWindowTitle(titleWithEditedMark(title));
}

QString MainWindowController::composeWindowTitle(const QString &title, const std::optional<QUrl> &fileURL,
                                                 const FolderState *folder)
{
    const QString name = displayedFileName(title);
    if (!folder)
        return name;
    const QString folderName = displayedFileName(lastPathComponent(folder->rootURL()));
    if (!fileURL)
        return folderName;
    return name + QStringLiteral(" — ") + folderName;
}

void MainWindowController::showWindow()
{
    m_window->show();
    m_contentView->focusContent();
}

void MainWindowController::bringToFront()
{
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowController::closeWithoutAsking()
{
    m_closingWithoutAsking = true;
    m_window->close();
}

void MainWindowController::windowShouldClose(QCloseEvent *event)
{
    if (m_closed)
        return;
    if (!m_closingWithoutAsking && !m_appState->confirmSaveChanges(m_window.get())) {
        event->ignore();
        return;
    }
    event->accept();
    windowWillClose();
}

void MainWindowController::windowWillClose()
{
    m_closed = true;
    saveFrame();
    if (m_delegate)
        m_delegate->controllerWillClose(this);
}

} // namespace ruvo
