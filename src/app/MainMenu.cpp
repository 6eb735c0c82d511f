/*
 * Builds one set of menus whose actions each carry a command id instead of a fixed receiver.
 * Choosing an item and refreshing it share one lookup, withResponder(), which walks from the
 * focused widget up through its parents and ends at the application's commands. Because the answer
 * depends on focus, validate() runs again when a top-level menu opens, when focus moves and before
 * a key press is matched as a shortcut. The menus belong to this object, and menu bars only
 * display them.
 */
#include "app/MainMenu.h"

#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "platform/SymbolIcon.h"
#include "platform/TextWidgetResponder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace ruvo {

namespace {

// Qt turns Ctrl into Command on macOS; a capital letter adds Shift.
QKeySequence keyEquivalent(const QString &key)
{
    // An empty key means the item has no shortcut; an empty sequence sets none.
    if (key.isEmpty())
        return {};
    const QChar c = key.front();
    const bool shifted = c.isLetter() && c.isUpper();
    // "o" gives Ctrl+O, "O" gives Ctrl+Shift+O and "," gives Ctrl+,. Only the first character
    // counts.
    return QKeySequence(QStringLiteral("Ctrl+") + (shifted ? QStringLiteral("Shift+") : QString()) + c.toUpper());
}

// Holds the CommandId as an int; validate() and action(CommandId) read it back, so it must be set
// on every action in m_items.
const char *const kCommandProperty = "ruvoCommand";

} // namespace

MainMenu::MainMenu(AppDelegate *delegate)
    : QObject(delegate)
    , m_delegate(delegate)
    , m_commands(std::make_unique<AppCommands>(delegate))
{
    using C = CommandId;
    QMenu *app = addMenu(QStringLiteral("ruvo"));
    addItem(app, {C::ShowAbout, "About ruvo", "", "", ""})->setMenuRole(QAction::AboutRole);
    app->addSeparator();
    // Left to itself, Qt on macOS goes by an item's text and may move one containing "Config" to
    // the Preferences place; NoRole prevents that.
    addItem(app, {C::OpenConfig, "Open Config", ",", "gearshape", ""})->setMenuRole(QAction::NoRole);
    app->addSeparator();
    addItem(app, {C::Terminate, "Quit ruvo", "q", "", ""})->setMenuRole(QAction::QuitRole);

    QMenu *file = addMenu(QStringLiteral("File"));
    addItem(file, {C::NewDocument, "New", "n", "doc", ""});
    addItem(file, {C::OpenFile, "Open…", "o", "folder", "Open"});
    addItem(file, {C::OpenFolderPanel, "Open Folder…", "O", "folder.badge.plus", "Open Folder"});
    addItem(file, {C::SaveFile, "Save", "s", "square.and.arrow.down", ""});
    file->addSeparator();
    QMenu *exportMenu = file->addMenu(symbolIcon(QStringLiteral("square.and.arrow.up")), QStringLiteral("Export"));
    // The submenu is not in m_menus, so opening it triggers no validation of its own. Opening File
    // has already refreshed its items, which are in m_items like the others.
    exportMenu->menuAction()->setObjectName(QStringLiteral("Export"));
    addItem(exportMenu, {C::ExportNormalPDF, "Normal PDF…", "", "", ""});
    addItem(exportMenu, {C::ExportMarkdownPDF, "Markdown PDF…", "", "", ""});

    QMenu *edit = addMenu(QStringLiteral("Edit"));
    addItem(edit, {C::Undo, "Undo", "z", "arrow.uturn.backward", ""});
    addItem(edit, {C::Redo, "Redo", "Z", "arrow.uturn.forward", ""});
    edit->addSeparator();
    addItem(edit, {C::Cut, "Cut", "x", "scissors", ""});
    addItem(edit, {C::Copy, "Copy", "c", "doc.on.doc", ""});
    addItem(edit, {C::Paste, "Paste", "v", "doc.on.clipboard", ""});
    addItem(edit, {C::SelectAll, "Select All", "a", "selection.pin.in.out", ""});
    edit->addSeparator();
    addItem(edit, {C::ToggleSearchBar, "Search", "f", "magnifyingglass", ""});
    edit->addSeparator();
    addItem(edit, {C::ShiftRight, "Shift Right", "]", "increase.indent", ""});
    addItem(edit, {C::ShiftLeft, "Shift Left", "[", "decrease.indent", ""});

    QMenu *mode = addMenu(QStringLiteral("Mode"));
    // The delegate must exist by now, as it receives these three pointers. validate() sets only
    // enabled state and title, never the check marks.
    delegate->markdownPreviewItem = addItem(mode, {C::ToggleMarkdownPreview, "Markdown Preview", "m", "", ""});
    delegate->lineNumbersItem = addItem(mode, {C::ToggleLineNumbers, "Line Numbers", "l", "", ""});
    delegate->sidebarItem = addItem(mode, {C::ToggleSidebar, "Sidebar", "0", "", ""});
    for (QAction *item : {delegate->markdownPreviewItem, delegate->lineNumbersItem, delegate->sidebarItem})
        item->setCheckable(true);

    QMenu *support = addMenu(QStringLiteral("Support"));
    addItem(support, {C::OpenDocument, "Document", "", "doc.text", ""});
    addItem(support, {C::OpenCoffee, "Buy Me Coffee", "", "cup.and.saucer", ""});

    // The answers can change when a menu opens, the focus moves or a key
    // equivalent is about to be matched.
    for (QMenu *menu : std::as_const(m_menus))
        connect(menu, &QMenu::aboutToShow, this, &MainMenu::validate);
    connect(qApp, &QApplication::focusChanged, this, &MainMenu::validate);
    // Installed on the application, the filter sees events for every widget, whichever window has
    // the focus.
    qApp->installEventFilter(this);

#ifdef Q_OS_MACOS
    // The menu bar that stays when no window is open.
    m_globalMenuBar = new QMenuBar(nullptr);
    install(m_globalMenuBar);
#endif
    validate();
}

MainMenu::~MainMenu()
{
    // The filter goes first, since validate() walks actions that are about to be deleted. The
    // menus were made without a parent and no menu bar owns them, so they are deleted here, along
    // with their actions and the Export submenu.
    qApp->removeEventFilter(this);
    delete m_globalMenuBar;
    qDeleteAll(m_menus);
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before it matches shortcuts, and a disabled action does not fire,
    // so a stale state here would lose the key press.
    if (event->type() == QEvent::ShortcutOverride)
        validate();
    return QObject::eventFilter(watched, event);
}

void MainMenu::install(QMenuBar *menuBar) const
{
    // QMenuBar::addMenu takes no ownership, which lets several bars show the same QMenu objects.
    for (QMenu *menu : m_menus)
        menuBar->addMenu(menu);
}

QMenu *MainMenu::addMenu(const QString &title)
{
    auto *menu = new QMenu(title);
    m_menus.append(menu);
    return menu;
}

QAction *MainMenu::addItem(QMenu *menu, const Item &item)
{
    const QString title = QString::fromUtf8(item.title);
    QAction *action = menu->addAction(title);
    // The object name keeps the original title. validate() may change the visible text, but still
    // starts from this name, and action(title) searches by it.
    action->setObjectName(title);
    action->setProperty(kCommandProperty, int(item.command));
    action->setShortcut(keyEquivalent(QString::fromUtf8(item.key)));
    // Shortcuts work in every window, whichever one has the menu bar that owns them.
    action->setShortcutContext(Qt::ApplicationShortcut);
    if (*item.icon) {
        action->setIcon(symbolIcon(QString::fromUtf8(item.icon)));
        action->setIconText(*item.iconDescription ? QString::fromUtf8(item.iconDescription) : title);
    }
    // The connection outlives the item, a temporary at the call sites, so the id is copied.
    const CommandId command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { perform(command); });
    m_items.append(action);
    return action;
}

bool MainMenu::withResponder(CommandId command, const std::function<void(CommandResponder &)> &use)
{
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto *responder = dynamic_cast<CommandResponder *>(widget)) {
            if (responder->respondsTo(command)) {
                use(*responder);
                return true;
            }
            // A CommandResponder that declines hands over to its parent and is not tried as a
            // standard text widget.
            continue;
        }
        // This adapter lives only for one step of the loop, so `use` must not keep the reference
        // it gets.
        TextWidgetResponder standard(widget);
        if (standard.respondsTo(command)) {
            use(standard);
            return true;
        }
    }
    if (m_commands->respondsTo(command)) {
        use(*m_commands);
        return true;
    }
    return false;
}

void MainMenu::perform(CommandId command)
{
    // The first taker ends the search even if it cannot act now. If a focused widget responds to
    // Undo but has nothing to undo, nothing happens and no parent is asked.
    withResponder(command, [command](CommandResponder &responder) {
        if (responder.canPerform(command))
            responder.perform(command);
    });
}

QAction *MainMenu::action(const QString &title) const
{
    for (QAction *item : m_items)
        if (item->objectName() == title)
            return item;
    return nullptr;
}

QAction *MainMenu::action(CommandId command) const
{
    for (QAction *item : m_items)
        if (item->property(kCommandProperty).toInt() == int(command))
            return item;
    return nullptr;
}

void MainMenu::validate()
{
    for (QAction *item : std::as_const(m_items)) {
        const auto command = CommandId(item->property(kCommandProperty).toInt());
        // These values stand when nobody takes the command: disabled, with the original title
        // rather than one left by an earlier responder.
        bool enabled = false;
        QString title = item->objectName();
        withResponder(command, [&](CommandResponder &responder) {
            enabled = responder.canPerform(command);
            title = responder.title(command, title);
        });
        item->setEnabled(enabled);
        item->setText(title);
    }
}

} // namespace ruvo
