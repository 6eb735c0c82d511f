#include "app/AppCommands.h"

#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "platform/BuildInfo.h"
#include "platform/Dialogs.h"
#include "platform/MessageText.h"
#include "platform/TextWidgetResponder.h"
#include "sidebar/FolderState.h"

namespace ruvo {

AppCommands::AppCommands(AppDelegate *delegate)
    : m_delegate(delegate)
{
}

bool AppCommands::respondsTo(CommandId command) const
{
    // the focused view's commands
    return !TextWidgetResponder::isStandardEditCommand(command) && command != CommandId::ShiftRight
           && command != CommandId::ShiftLeft;
}

bool AppCommands::canPerform(CommandId command) const
{
    const MainWindowController *target = m_delegate->targetController();
    switch (command) {
    case CommandId::ToggleLineNumbers:
        return !target || !target->appState()->isPreviewMode();
    case CommandId::ToggleSidebar:
        return target && target->isFolderWindow();
    default:
        return respondsTo(command);
    }
}

void AppCommands::perform(CommandId command)
{
    // No default: a command added to CommandId without a case here is a
    // compiler warning.
    switch (command) {
    case CommandId::ShowAbout: showAbout(); break;
    case CommandId::OpenConfig: openConfig(); break;
    case CommandId::Terminate: terminate(); break;
    case CommandId::NewDocument: newDocument(); break;
    case CommandId::OpenFile: openFile(); break;
    case CommandId::OpenFolderPanel: openFolderPanel(); break;
    case CommandId::SaveFile: saveFile(); break;
    case CommandId::ExportNormalPDF: exportNormalPDF(); break;
    case CommandId::ExportMarkdownPDF: exportMarkdownPDF(); break;
    case CommandId::ToggleSearchBar: toggleSearchBar(); break;
    case CommandId::ToggleMarkdownPreview: toggleMarkdownPreview(); break;
    case CommandId::ToggleLineNumbers: toggleLineNumbers(); break;
    case CommandId::ToggleSidebar: toggleSidebar(); break;
    case CommandId::OpenDocument: openDocument(); break;
    case CommandId::OpenCoffee: openCoffee(); break;
    case CommandId::Undo:
    case CommandId::Redo:
    case CommandId::Cut:
    case CommandId::Copy:
    case CommandId::Paste:
    case CommandId::SelectAll:
    case CommandId::ShiftRight:
    case CommandId::ShiftLeft:
        break; // the focused view's
    }
}

void AppCommands::showAbout()
{
    m_delegate->targetAppState()->setShowAbout(true);
}

void AppCommands::openConfig()
{
    const ConfigStore::EnsureResult result = ConfigStore::shared().ensureConfigFiles();
    if (result.failure) {
        showAlert(QStringLiteral("Could not create %1.").arg(shortened(result.configURL.toLocalFile())), *result.failure);
        return;
    }
    m_delegate->openFileOrFolder(result.configURL);
}

void AppCommands::terminate()
{
    m_delegate->terminate();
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
