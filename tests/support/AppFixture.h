#pragma once

#include "app/AppDelegate.h"
#include "app/MainMenu.h"

#include "TestEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace ruvo::test {

// The application as a person starts it, for the tests of whole windows and
// commands. Launching reads the configuration and remembers window frames:
// both stay in a HOME of the test's own, and the frames are forgotten before
// every test. A member of the test object; its init() calls beginTest() and
// its cleanup() endTest().
class AppFixture {
public:
    AppFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("ruvo-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("ruvo-tests"));
    }
    ~AppFixture() { endTest(); }
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    // No window frame remembered by an earlier test.
    void beginTest() { QSettings().clear(); }
    // The application gone, with every window and what it left to delete later.
    void endTest()
    {
        m_delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the application (ending one that runs) as it starts with `urls`
    // on its command line.
    AppDelegate *launch(const QList<QUrl> &urls = {})
    {
        endTest();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching(urls);
        return m_delegate.get();
    }

    AppDelegate *delegate() const { return m_delegate.get(); }
    const TemporaryHome &home() const { return m_home; }

    // Chooses a menu item by its title after the menus were brought up to date,
    // as opening the menu does; false, with a warning, when the item is
    // missing or disabled.
    [[nodiscard]] bool trigger(const QString &title) const
    {
        m_delegate->mainMenu()->validate();
        QAction *action = m_delegate->mainMenu()->action(title);
        if (!action || !action->isEnabled()) {
            qWarning() << "menu item" << title << (action ? "is disabled" : "is missing");
            return false;
        }
        action->trigger();
        return true;
    }

private:
    TemporaryHome m_home;
    std::unique_ptr<AppDelegate> m_delegate;
};

} // namespace ruvo::test
