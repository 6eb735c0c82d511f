#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"

#include "AppFixture.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace ruvo;

class TestConfigLaunch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void launchReportsProblemsOnceAndAppliesTheRest();
    void savingTheConfigurationAppliesIt();
    void openConfigCreatesAndOpensTheFile();
    void openConfigFailureShowsAlert();

private:
    AppDelegate *launch() { return m_app.launch(); }

    // Each test writes its configuration into a HOME of its own, over the fixture's.
    test::AppFixture m_app;
};

void TestConfigLaunch::init()
{
    m_app.beginTest();
}

void TestConfigLaunch::cleanup()
{
    m_app.endTest();
}

void TestConfigLaunch::launchReportsProblemsOnceAndAppliesTheRest()
{
    const test::TemporaryHome home;
    test::ScopedScriptedDialogs dialogs;
    QVERIFY(test::writeFile(home.filePath(".config/ruvo/ruvo-config.json"),
                            "{ fontSize: 0, tabWidth: 'wide', tabInsertsSpaces: true, autoIndent: true }"));
    dialogs->answerAlert("OK");
    launch();

    QTRY_COMPARE(dialogs->alerts().size(), 1);
    QCOMPARE(dialogs->alerts()[0].message, QStringLiteral("There is a problem with ruvo’s configuration."));
    QCOMPARE(dialogs->alerts()[0].informativeText,
             "ruvo-config.json: “fontSize” should be a number; using the default.\n\n"
             "ruvo-config.json: “tabWidth” should be a whole number from 1 to 16; using the default.\n\n"
             "Everything else in the configuration is in effect.");
    const RuvoConfig &config = ConfigStore::shared().config();
    QCOMPARE(config.fontSize, 14.0);
    QCOMPARE(config.tabWidth, 4);
    QVERIFY(config.tabInsertsSpaces);
    QVERIFY(config.autoIndent);
    QCOMPARE(m_app.delegate()->windowControllers().size(), 1);

    // Coming back to the front with nothing changed asks nothing again.
    m_app.delegate()->applicationDidBecomeActive();
    QTest::qWait(0);
    QCOMPARE(dialogs->alerts().size(), 1);
}

void TestConfigLaunch::savingTheConfigurationAppliesIt()
{
    const test::TemporaryHome home;
    test::ScopedScriptedDialogs dialogs;
    const QString path = home.filePath(".config/ruvo/ruvo-config.json");
    QVERIFY(test::writeFile(path, "{}"));
    launch();

    AppState *state = m_app.delegate()->windowControllers().first()->appState();
    state->loadDocument(QStringLiteral("{ tabWidth: 8 }"), QUrl::fromLocalFile(path));
    QVERIFY(state->saveToURL(QUrl::fromLocalFile(path)));
    QCOMPARE(ConfigStore::shared().config().tabWidth, 8);
}

void TestConfigLaunch::openConfigCreatesAndOpensTheFile()
{
    const test::TemporaryHome home;
    test::ScopedScriptedDialogs dialogs;
    launch();

    QVERIFY(m_app.trigger(QStringLiteral("Open Config")));
    QVERIFY(QFileInfo::exists(home.filePath(".config/ruvo/syntax/rust.syntax")));
    QVERIFY(!ConfigStore::shared().syntax().isEmpty());
    // The empty launch window takes the file; asking again brings it forward.
    QCOMPARE(m_app.delegate()->windowControllers().size(), 1);
    QCOMPARE(m_app.delegate()->windowControllers().first()->appState()->currentFileURL(), configURL());
    QVERIFY(m_app.trigger(QStringLiteral("Open Config")));
    QCOMPARE(m_app.delegate()->windowControllers().size(), 1);
    QTest::qWait(0);
    QVERIFY(dialogs->alerts().isEmpty());
}

void TestConfigLaunch::openConfigFailureShowsAlert()
{
    const test::TemporaryHome home;
    test::ScopedScriptedDialogs dialogs;
    QVERIFY(test::writeFile(home.filePath(".config"), "a file where the folder should be"));
    launch();

    dialogs->answerAlert("OK");
    QVERIFY(m_app.trigger(QStringLiteral("Open Config")));
    QCOMPARE(dialogs->alerts().size(), 1);
    QCOMPARE(dialogs->alerts()[0].message, "Could not create " + home.filePath(".config/ruvo/ruvo-config.json") + ".");
    QVERIFY(!dialogs->alerts()[0].informativeText.isEmpty());
    QCOMPARE(dialogs->alerts()[0].buttons, QStringList{"OK"});
    QCOMPARE(m_app.delegate()->windowControllers().size(), 1);
    QVERIFY(m_app.delegate()->windowControllers().first()->appState()->isUntitledAndEmpty());
}

QTEST_MAIN(TestConfigLaunch)
#include "tst_configlaunch.moc"
