#pragma once

#include "platform/CommandResponder.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;

namespace ruvo {

class AppCommands;
class AppDelegate;

// The one set of menus every window shows. An item carries only its command
// id: the focused widget and its parents that are CommandResponders (or Qt
// text widgets) are asked first, then the application's commands, and an item
// nobody takes is disabled.
class MainMenu : public QObject {
    Q_OBJECT

public:
    explicit MainMenu(AppDelegate *delegate);
    ~MainMenu() override;

    void install(QMenuBar *menuBar) const;
    // Refreshes every item's enabled state and title from its responder.
    void validate();
    // Sends the command along the responder chain, as choosing its item does.
    void perform(CommandId command);

    QAction *action(const QString &title) const;
    QAction *action(CommandId command) const;
    const QList<QMenu *> &menus() const { return m_menus; }

private:
    struct Item {
        CommandId command;
        const char *title;
        const char *key;
        const char *icon;
        const char *iconDescription;
    };

    bool eventFilter(QObject *watched, QEvent *event) override;
    QMenu *addMenu(const QString &title);
    QAction *addItem(QMenu *menu, const Item &item);
    // Calls `use` with the responder that takes `command`; false when none does.
    bool withResponder(CommandId command, const std::function<void(CommandResponder &)> &use);

    AppDelegate *m_delegate;
    std::unique_ptr<AppCommands> m_commands;
    QList<QMenu *> m_menus;
    QList<QAction *> m_items;
    QMenuBar *m_globalMenuBar = nullptr;
};

} // namespace ruvo
