#include "app/AppCommands.h"

#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "export/MarkdownPDFExporter.h"
#include "export/PlainTextPDF.h"
#include "platform/BuildInfo.h"
#include "platform/Dialogs.h"
#include "platform/MessageText.h"
#include "platform/TextWidgetResponder.h"
#include "sidebar/FolderState.h"
#include "views/ContentView.h"

namespace ruvo {

// The delegate is borrowed, not owned, and is used without a null check.
AppCommands::AppCommands(AppDelegate *delegate)
    : m_delegate(delegate)
{
}

// Must agree with the empty cases at the end of perform: a command claimed here but listed there
// would look available and do nothing.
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
    case CommandId::SaveFile:
        return !target || (!target->appState()->isReadOnly && !target->appState()->isLoading());
    case CommandId::ExportNormalPDF:
    case CommandId::ExportMarkdownPDF:
        return !target || !target->appState()->isLoading();
    case CommandId::OpenCoffee:
        return supportPageURL().has_value();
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
    // On failure nothing is opened. On success the path takes the usual routing, so a
    // configuration file that a window already shows is brought forward instead of opened twice.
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
    // This target only serves as the panel's parent. openFileOrFolder picks its own target for
    // each URL, so the first chosen file can fill an empty untitled window and the next one then
    // opens another.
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
    // targetAppState has to come first: it opens a window if there is none, which is what lets the
    // next line use targetController without a null check. Both PDF exports rely on the same
    // order.
    AppState *state = m_delegate->targetAppState();
    QWidget *window = m_delegate->targetController()->window();
    if (!state->currentFileURL())
        state->saveAs(window);
    else
        state->saveToURL(*state->currentFileURL(), window);
}

void AppCommands::exportNormalPDF()
{
    AppState *state = m_delegate->targetAppState();
    exportPlainTextPDF(*state, ConfigStore::shared().config(), m_delegate->targetController()->window());
}

// Returns at once: the images load while every window keeps working.
void AppCommands::exportMarkdownPDF()
{
    AppState *state = m_delegate->targetAppState();
    MarkdownPDFExporter::exportMarkdownPDF(*state, m_delegate->targetController()->window());
}

void AppCommands::toggleSearchBar()
{
    AppState *state = m_delegate->targetAppState();
    // While the keys are elsewhere (in the text), the command brings them to
    // the shown bar's field; only from the field does it hide the bar.
    const MainWindowController *target = m_delegate->targetController();
    SearchBarView *bar = target && target->contentView() ? target->contentView()->searchBar() : nullptr;
    if (state->showSearchBar() && bar && bar->isVisible() && !bar->hasFieldFocus()) {
        bar->focusField();
        return;
    }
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
    // Repeats the canPerform rule for callers that come here directly: the setting does not change
    // during preview.
    if (state->isPreviewMode())
        return;
    state->setShowLineNumbers(!state->showLineNumbers());
    m_delegate->updateMenuStates();
}

void AppCommands::toggleSidebar()
{
    MainWindowController *target = m_delegate->targetController();
    // Unlike the other toggles this opens no window, since a window opened without a folder would
    // have no sidebar to toggle.
    if (!target || !target->folder())
        return;
    target->folder()->setShowSidebar(!target->folder()->showSidebar());
    m_delegate->updateMenuStates();
}

void AppCommands::openDocument()
{
    m_delegate->openUserGuide();
}

void AppCommands::openCoffee()
{
    if (const std::optional<QUrl> page = supportPageURL())
        Dialogs::current().openExternally(*page);
}

std::optional<QUrl> AppCommands::supportPageURL(const QString &configured)
{
    // Strict parsing refuses a malformed address, where Qt's default mode would try to repair it.
    const QUrl url(configured.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A value without a scheme, such as support/page, parses as a relative path with an empty
    // scheme and is refused here.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    // Names reserved so that they never lead to a real page (RFC 2606, 6761).
    for (const QLatin1StringView reserved : {QLatin1StringView("invalid"), QLatin1StringView("example"),
                                             QLatin1StringView("test"), QLatin1StringView("localhost"),
                                             QLatin1StringView("example.com"), QLatin1StringView("example.net"),
                                             QLatin1StringView("example.org")}) {
        // The added dot makes the suffix match whole labels: shop.example.org ends in .example.org
        // and is refused, while myexample.org passes.
        if (host == reserved || host.endsWith(QLatin1Char('.') + reserved))
            return std::nullopt;
    }
    return url;
}

} // namespace ruvo
