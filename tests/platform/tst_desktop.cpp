/*
 * Checks how the program meets the desktop: where it keeps configuration and state, which icons it
 * shows, and how a second launch hands over to the first. The folder and hand-over tests steer the
 * code through environment variables, set for the length of one test row by ScopedVariable
 * objects. The icon tests only inspect what the functions return. The hand-over test plays both
 * launches in one process, with the second on its own thread.
 */
#include "platform/ApplicationIcon.h"
#include "platform/SingleInstance.h"
#include "platform/SymbolIcon.h"
#include "platform/UserFolders.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

using namespace ruvo;

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void baseFolders_data();
    void baseFolders();
    void settingsLiveInStateHome();
    void applicationIconHasEverySize();
    void menuSymbolsAreDistinct();
    void handOverCarriesActivationToken_data();
    void handOverCarriesActivationToken();
};

void TestDesktop::baseFolders_data()
{
    QTest::addColumn<QByteArray>("configHome"); // null: unset; "@" stands for the home folder
    QTest::addColumn<QByteArray>("stateHome");
    QTest::addColumn<QString>("expectedConfig"); // below the home folder
    QTest::addColumn<QString>("expectedState");

    // A null array leaves the variable unset, while the last row's QByteArray("") is empty but not
    // null and so sets it to nothing. Both must end at the same defaults.
    QTest::newRow("unset") << QByteArray() << QByteArray() << ".config" << ".local/state";
    // The slash at the end of the state value must be gone from the result, as the expected path
    // is plain "s".
    QTest::newRow("absolute") << QByteArray("@/c") << QByteArray("@/s/") << "c" << "s";
    // The XDG rules ask for relative and empty values to be ignored.
    QTest::newRow("relative ignored") << QByteArray("c") << QByteArray("./s") << ".config" << ".local/state";
    QTest::newRow("empty ignored") << QByteArray("") << QByteArray("") << ".config" << ".local/state";
}

void TestDesktop::baseFolders()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, stateHome);
    QFETCH(QString, expectedConfig);
    QFETCH(QString, expectedState);

    const test::TemporaryHome home;
    // Takes its argument by value because replace() changes the array in place. Null becomes
    // std::nullopt, so the variable is unset rather than empty.
    const auto value = [&home](QByteArray v) -> std::optional<QByteArray> {
        if (v.isNull())
            return std::nullopt;
        return v.replace('@', QFile::encodeName(home.path()));
    };
    const test::ScopedVariable config("XDG_CONFIG_HOME", value(configHome));
    const test::ScopedVariable state("XDG_STATE_HOME", value(stateHome));

    QCOMPARE(xdgConfigHome(), home.filePath(expectedConfig));
    QCOMPARE(xdgStateHome(), home.filePath(expectedState));
}

// Window frames are remembered through QSettings(); they belong with the
// state, never beside the user's ruvo-config.json.
void TestDesktop::settingsLiveInStateHome()
{
    const test::TemporaryHome home;
    // Both folders get names of their own, so a file written to the wrong one can't go unnoticed.
    const test::ScopedVariable config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    const test::ScopedVariable state("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    // QSettings builds its path from these names: the organization gives the folder ruvo, the
    // application the file ruvo.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("ruvo"));
    QCoreApplication::setApplicationName(QStringLiteral("ruvo"));

    // Must come before the QSettings object below, which settles its file when it is constructed.
    keepSettingsInStateHome();
    {
        // The scope matters: the destructor writes pending changes to disk, and the file is
        // checked right after.
        QSettings settings;
        settings.setValue(QStringLiteral("RuvoMainWindow"), QByteArray("frame"));
    }

#ifdef Q_OS_MACOS
    QSKIP("the platform keeps its own place for settings");
#endif
    const QString expected = home.filePath("state/ruvo/ruvo.conf");
    QVERIFY2(QFile::exists(expected), qPrintable(expected));
    // Reads the file by its explicit path, so the value is proved to be there whatever the default
    // location is.
    QCOMPARE(QSettings(expected, QSettings::IniFormat).value("RuvoMainWindow").toByteArray(), QByteArray("frame"));
    // Neither the configured folder nor the default one may even be created.
    QVERIFY(!QDir(home.filePath("config")).exists());
    QVERIFY(!QDir(home.filePath(".config")).exists());
}

// Compiled in, so windows show it before anything is installed.
void TestDesktop::applicationIconHasEverySize()
{
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Further sizes are allowed; only these seven must be present.
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
}

// Every menu command has a picture from the icon theme (Adwaita is installed
// with the project's dependencies), and no two share one.
void TestDesktop::menuSymbolsAreDistinct()
{
    QHash<QByteArray, QString> seen; // pixels → symbol
    for (const QString &symbol : symbolNames()) {
        const QIcon icon = symbolIcon(symbol);
        QVERIFY2(!icon.isNull(), qPrintable(symbol));
        // One common format makes the bytes comparable. At four bytes a pixel the rows have no
        // padding that could differ between equal pictures.
        const QImage image = icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
        // This constructor copies the bytes, so the key stays valid after the image goes at the
        // end of the round.
        const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        QVERIFY2(!seen.contains(pixels), qPrintable(symbol + " looks like " + seen.value(pixels)));
        seen.insert(pixels, symbol);
    }
}

void TestDesktop::handOverCarriesActivationToken_data()
{
    QTest::addColumn<QByteArray>("waylandToken"); // null: unset
    QTest::addColumn<QByteArray>("startupId");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QByteArray>("received");

    // The space and the umlaut check that paths arrive whole and correctly encoded.
    const QStringList files{"/tmp/a b.txt", "/tmp/ü.txt"};
    QTest::newRow("Wayland token") << QByteArray("wl-123") << QByteArray() << files << QByteArray("wl-123");
    QTest::newRow("X11 startup id") << QByteArray() << QByteArray("kwin-4_TIME99") << files
                                    << QByteArray("kwin-4_TIME99");
    // Both variables are set, and the Wayland one must win. With no paths, the row also covers the
    // token on a reopen request.
    QTest::newRow("Wayland first") << QByteArray("wl-1") << QByteArray("x-1") << QStringList{} << QByteArray("wl-1");
    QTest::newRow("none, reopen") << QByteArray() << QByteArray() << QStringList{} << QByteArray();
}

// The launcher's token travels with the paths, so the running ruvo may
// bring its window forward for the second launch.
void TestDesktop::handOverCarriesActivationToken()
{
    QFETCH(QByteArray, waylandToken);
    QFETCH(QByteArray, startupId);
    QFETCH(QStringList, paths);
    QFETCH(QByteArray, received);

    // The process id keeps the name apart from a running ruvo and from other test runs.
    const QString name = QStringLiteral("ruvo-token-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    // Listening has to start before the second launch, or nobody would be there to answer it.
    QVERIFY(running.listen());
    QSignalSpy handed(&running, &SingleInstance::pathsReceived);
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);

    const auto value = [](const QByteArray &v) { return v.isNull() ? std::nullopt : std::optional(v); };
    // Set before the thread starts, so the environment doesn't change while handOver() may be
    // reading it.
    const test::ScopedVariable wayland("XDG_ACTIVATION_TOKEN", value(waylandToken));
    const test::ScopedVariable x11("DESKTOP_STARTUP_ID", value(startupId));
    bool answered = false;
    // The hand-over runs on its own thread because this one must keep its event loop turning, in
    // QTRY_COMPARE, to receive the request.
    std::thread second([&] { answered = SingleInstance(name).handOver(paths); });
    QSignalSpy &spy = paths.isEmpty() ? reopened : handed;
    QTRY_COMPARE(spy.count(), 1);
    // Joining first makes it certain that answered has been written before it is read.
    second.join();
    QVERIFY(answered);
    // The token is the only argument checked on a reopen request but the second one when paths are
    // sent. A launch without paths must not also report an empty list.
    if (paths.isEmpty()) {
        QCOMPARE(handed.count(), 0);
        QCOMPARE(spy[0][0].toByteArray(), received);
    } else {
        QCOMPARE(spy[0][0].toStringList(), paths);
        QCOMPARE(spy[0][1].toByteArray(), received);
    }
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
