#include "app/MainMenu.h"

#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "document/AppState.h"
#include "platform/SymbolIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QWidget>

namespace ruvo {

namespace {

// Qt turns Ctrl into Command on macOS; a capital letter adds Shift.
QKeySequence keyEquivalent(const QString &key)
{
    if (key.isEmpty())
        return {};
    const QChar c = key.front();
    const bool shifted = c.isLetter() && c.isUpper();
    return QKeySequence(QStringLiteral("Ctrl+") + (shifted ? QStringLiteral("Shift+") : QString()) + c.toUpper());
}

QWidget *focusedResponder(const char *slot)
{
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        const QMetaObject *meta = widget->metaObject();
        if (meta->indexOfMethod(QMetaObject::normalizedSignature(slot)) >= 0)
            return widget;
    }
    return nullptr;
}

} // namespace

MainMenu::MainMenu(AppDelegate *delegate)
    : QObject(delegate)
    , m_delegate(delegate)
{
    auto *commands = new AppCommands(delegate, this);

    QMenu *app = addMenu(QStringLiteral("ruvo"));
    QAction *about = addItem(app, QStringLiteral("About ruvo"), {}, {});
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, commands, &AppCommands::showAbout);
    app->addSeparator();
    QAction *config = addItem(app, QStringLiteral("Open Config"), QStringLiteral(","), QStringLiteral("gearshape"));
    config->setMenuRole(QAction::NoRole);
    connect(config, &QAction::triggered, commands, &AppCommands::openConfig);
    app->addSeparator();
    QAction *quit = addItem(app, QStringLiteral("Quit ruvo"), QStringLiteral("q"), {});
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, commands, &AppCommands::terminate);

    QMenu *file = addMenu(QStringLiteral("File"));
    connect(addItem(file, QStringLiteral("New"), QStringLiteral("n"), QStringLiteral("doc")), &QAction::triggered,
            commands, &AppCommands::newDocument);
    connect(addItem(file, QStringLiteral("Open…"), QStringLiteral("o"), QStringLiteral("folder"), QStringLiteral("Open")),
            &QAction::triggered, commands, &AppCommands::openFile);
    connect(addItem(file, QStringLiteral("Open Folder…"), QStringLiteral("O"), QStringLiteral("folder.badge.plus"),
                    QStringLiteral("Open Folder")),
            &QAction::triggered, commands, &AppCommands::openFolderPanel);
    connect(addItem(file, QStringLiteral("Save"), QStringLiteral("s"), QStringLiteral("square.and.arrow.down")),
            &QAction::triggered, commands, &AppCommands::saveFile);
    file->addSeparator();
    QMenu *exportMenu = file->addMenu(symbolIcon(QStringLiteral("square.and.arrow.up")), QStringLiteral("Export"));
    exportMenu->menuAction()->setObjectName(QStringLiteral("Export"));
    connect(addItem(exportMenu, QStringLiteral("Normal PDF…"), {}, {}), &QAction::triggered, commands,
            &AppCommands::exportNormalPDF);
    connect(addItem(exportMenu, QStringLiteral("Markdown PDF…"), {}, {}), &QAction::triggered, commands,
            &AppCommands::exportMarkdownPDF);

    QMenu *edit = addMenu(QStringLiteral("Edit"));
    addEditItem(edit, QStringLiteral("Undo"), QStringLiteral("z"), QStringLiteral("arrow.uturn.backward"), "undo()");
    addEditItem(edit, QStringLiteral("Redo"), QStringLiteral("Z"), QStringLiteral("arrow.uturn.forward"), "redo()");
    edit->addSeparator();
    addEditItem(edit, QStringLiteral("Cut"), QStringLiteral("x"), QStringLiteral("scissors"), "cut()");
    addEditItem(edit, QStringLiteral("Copy"), QStringLiteral("c"), QStringLiteral("doc.on.doc"), "copy()");
    addEditItem(edit, QStringLiteral("Paste"), QStringLiteral("v"), QStringLiteral("doc.on.clipboard"), "paste()");
    addEditItem(edit, QStringLiteral("Select All"), QStringLiteral("a"), QStringLiteral("selection.pin.in.out"),
                "selectAll()");
    edit->addSeparator();
    connect(addItem(edit, QStringLiteral("Search"), QStringLiteral("f"), QStringLiteral("magnifyingglass")),
            &QAction::triggered, commands, &AppCommands::toggleSearchBar);
    edit->addSeparator();
    addEditItem(edit, QStringLiteral("Shift Right"), QStringLiteral("]"), QStringLiteral("increase.indent"),
                "shiftRight()");
    addEditItem(edit, QStringLiteral("Shift Left"), QStringLiteral("["), QStringLiteral("decrease.indent"),
                "shiftLeft()");

    QMenu *mode = addMenu(QStringLiteral("Mode"));
    delegate->markdownPreviewItem = addItem(mode, QStringLiteral("Markdown Preview"), QStringLiteral("m"), {});
    delegate->lineNumbersItem = addItem(mode, QStringLiteral("Line Numbers"), QStringLiteral("l"), {});
    delegate->sidebarItem = addItem(mode, QStringLiteral("Sidebar"), QStringLiteral("0"), {});
    for (QAction *item : {delegate->markdownPreviewItem, delegate->lineNumbersItem, delegate->sidebarItem})
        item->setCheckable(true);
    connect(delegate->markdownPreviewItem, &QAction::triggered, commands, &AppCommands::toggleMarkdownPreview);
    connect(delegate->lineNumbersItem, &QAction::triggered, commands, &AppCommands::toggleLineNumbers);
    connect(delegate->sidebarItem, &QAction::triggered, commands, &AppCommands::toggleSidebar);

    QMenu *support = addMenu(QStringLiteral("Support"));
    connect(addItem(support, QStringLiteral("Document"), {}, QStringLiteral("doc.text")), &QAction::triggered,
            commands, &AppCommands::openDocument);
    connect(addItem(support, QStringLiteral("Buy Me Coffee"), {}, QStringLiteral("cup.and.saucer")),
            &QAction::triggered, commands, &AppCommands::openCoffee);

    // Validation runs before a menu is shown and whenever the focus moves,
    // which is when the answers can change.
    for (QMenu *menu : std::as_const(m_menus))
        connect(menu, &QMenu::aboutToShow, this, &MainMenu::validate);
    connect(qApp, &QApplication::focusChanged, this, &MainMenu::validate);

#ifdef Q_OS_MACOS
    // The menu bar that stays when no window is open.
    m_globalMenuBar = new QMenuBar(nullptr);
    install(m_globalMenuBar);
#endif
    validate();
}

MainMenu::~MainMenu()
{
    delete m_globalMenuBar;
    qDeleteAll(m_menus);
}

void MainMenu::install(QMenuBar *menuBar) const
{
    for (QMenu *menu : m_menus)
        menuBar->addMenu(menu);
}

QMenu *MainMenu::addMenu(const QString &title)
{
    auto *menu = new QMenu(title);
    m_menus.append(menu);
    return menu;
}

QAction *MainMenu::addItem(QMenu *menu, const QString &title, const QString &key, const QString &icon,
                           const QString &iconDescription)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(title);
    action->setShortcut(keyEquivalent(key));
    // Shortcuts work in every window, whichever one has the menu bar that owns them.
    action->setShortcutContext(Qt::ApplicationShortcut);
    if (!icon.isEmpty()) {
        action->setIcon(symbolIcon(icon));
        action->setIconText(iconDescription.isEmpty() ? title : iconDescription);
    }
    return action;
}

QAction *MainMenu::addEditItem(QMenu *menu, const QString &title, const QString &key, const QString &icon,
                               const char *slot)
{
    QAction *action = addItem(menu, title, key, icon);
    action->setProperty("responderSlot", QByteArray(slot));
    connect(action, &QAction::triggered, this, [slot] {
        if (QWidget *responder = focusedResponder(slot)) {
            QByteArray name(slot);
            name.chop(2); // "()"
            QMetaObject::invokeMethod(responder, name.constData());
        }
    });
    m_editActions.append(action);
    return action;
}

QAction *MainMenu::action(const QString &title) const
{
    for (QMenu *menu : m_menus)
        if (QAction *found = menu->findChild<QAction *>(title))
            return found;
    for (QMenu *menu : m_menus)
        for (QMenu *sub : menu->findChildren<QMenu *>())
            for (QAction *candidate : sub->actions())
                if (candidate->objectName() == title)
                    return candidate;
    return nullptr;
}

void MainMenu::validate()
{
    for (QAction *action : std::as_const(m_editActions)) {
        const QByteArray slot = action->property("responderSlot").toByteArray();
        QWidget *responder = focusedResponder(slot.constData());
        // A widget may veto a command it cannot do now (e.g. a read-only view).
        QByteArray validator("can");
        validator += slot.left(1).toUpper() + slot.mid(1);
        bool enabled = responder != nullptr;
        if (responder && responder->metaObject()->indexOfMethod(validator) >= 0)
            QMetaObject::invokeMethod(responder, validator.chopped(2).constData(), Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, enabled));
        action->setEnabled(enabled);
        if (slot == "undo()") {
            const QString name = responder ? responder->property("undoActionName").toString() : QString();
            action->setText(name.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + name);
        }
    }
    const auto *target = m_delegate->targetController();
    if (m_delegate->lineNumbersItem)
        m_delegate->lineNumbersItem->setEnabled(!target || !target->appState()->isPreviewMode());
    if (m_delegate->sidebarItem)
        m_delegate->sidebarItem->setEnabled(target && target->isFolderWindow());
}

} // namespace ruvo
