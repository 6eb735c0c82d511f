#include "app/AppCommands.h"

#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "platform/BuildInfo.h"
#include "platform/Dialogs.h"
#include "sidebar/FolderState.h"

#include <QApplication>

namespace ruvo {

AppCommands::AppCommands(AppDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
{
}

void AppCommands::showAbout()
{
    m_delegate->targetAppState()->setShowAbout(true);
}

void AppCommands::openConfig()
{
    const ConfigStore::EnsureResult result = ConfigStore::shared().ensureConfigFiles();
    if (result.failure) {
        showAlert(QStringLiteral("Could not create %1.").arg(result.configURL.toLocalFile()), *result.failure);
        return;
    }
    m_delegate->openFileOrFolder(result.configURL);
}

void AppCommands::terminate()
{
    if (m_delegate->applicationShouldTerminate())
        QApplication::quit();
}

void AppCommands::newDocument()
{
    m_delegate->openWindow()->bringToFront();
}

void AppCommands::openFile()
{
    OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = true;
    MainWindowController *target = m_delegate->targetController();
    for (const QUrl &url : Dialogs::current().runOpenPanel(panel, target ? target->window() : nullptr))
        m_delegate->openFileOrFolder(url);
}

void AppCommands::openFolderPanel()
{
    OpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = false;
    panel.prompt = QStringLiteral("Open Folder");
    MainWindowController *target = m_delegate->targetController();
    const QList<QUrl> urls = Dialogs::current().runOpenPanel(panel, target ? target->window() : nullptr);
    if (!urls.isEmpty())
        m_delegate->openFolder(urls.first());
}

void AppCommands::saveFile()
{
    AppState *state = m_delegate->targetAppState();
    QWidget *window = m_delegate->targetController()->window();
    if (!state->currentFileURL())
        state->saveAs(window);
    else
        state->saveToURL(*state->currentFileURL(), window);
}

void AppCommands::exportNormalPDF()
{
}

void AppCommands::exportMarkdownPDF()
{
}

void AppCommands::toggleSearchBar()
{
    AppState *state = m_delegate->targetAppState();
    state->setShowSearchBar(!state->showSearchBar());
}

void AppCommands::toggleMarkdownPreview()
{
    AppState *state = m_delegate->targetAppState();
    state->setPreviewMode(!state->isPreviewMode());
    m_delegate->updateMenuStates();
}

void AppCommands::toggleLineNumbers()
{
    AppState *state = m_delegate->targetAppState();
    if (state->isPreviewMode())
        return;
    state->setShowLineNumbers(!state->showLineNumbers());
    m_delegate->updateMenuStates();
}

void AppCommands::toggleSidebar()
{
    MainWindowController *target = m_delegate->targetController();
    if (!target || !target->folder())
        return;
    target->folder()->setShowSidebar(!target->folder()->showSidebar());
    m_delegate->updateMenuStates();
}

void AppCommands::openDocument()
{
    Dialogs::current().openExternally(QUrl(QString::fromUtf8(build::documentUrl)));
}

void AppCommands::openCoffee()
{
    Dialogs::current().openExternally(QUrl(QString::fromUtf8(build::supportUrl)));
}

} // namespace ruvo
