#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace ruvo {

class AppDelegate;

// The one set of menus every window shows. Edit commands go to the focused
// widget; the others to the application delegate's commands.
class MainMenu : public QObject {
    Q_OBJECT

public:
    explicit MainMenu(AppDelegate *delegate);
    ~MainMenu() override;

    void install(QMenuBar *menuBar) const;
    // Refreshes the enabled states (and the Undo title) from the current target.
    void validate();

    QAction *action(const QString &title) const;
    const QList<QMenu *> &menus() const { return m_menus; }

private:
    QMenu *addMenu(const QString &title);
    QAction *addItem(QMenu *menu, const QString &title, const QString &key, const QString &icon,
                     const QString &iconDescription = {});
    QAction *addEditItem(QMenu *menu, const QString &title, const QString &key, const QString &icon,
                         const char *slot);

    AppDelegate *m_delegate;
    QList<QMenu *> m_menus;
    QList<QAction *> m_editActions;
    QMenuBar *m_globalMenuBar = nullptr;
};

} // namespace ruvo
