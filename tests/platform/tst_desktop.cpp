#include "platform/ApplicationIcon.h"
#include "platform/SymbolIcon.h"
#include "platform/UserFolders.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace ruvo;

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void baseFolders_data();
    void baseFolders();
    void settingsLiveInStateHome();
    void applicationIconHasEverySize();
    void menuSymbolsAreDistinct();
};

void TestDesktop::baseFolders_data()
{
    QTest::addColumn<QByteArray>("configHome"); // null: unset; "@" stands for the home folder
    QTest::addColumn<QByteArray>("stateHome");
    QTest::addColumn<QString>("expectedConfig"); // below the home folder
    QTest::addColumn<QString>("expectedState");

    QTest::newRow("unset") << QByteArray() << QByteArray() << ".config" << ".local/state";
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
    const test::ScopedVariable config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    const test::ScopedVariable state("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    QCoreApplication::setOrganizationName(QStringLiteral("ruvo"));
    QCoreApplication::setApplicationName(QStringLiteral("ruvo"));

    keepSettingsInStateHome();
    {
        QSettings settings;
        settings.setValue(QStringLiteral("RuvoMainWindow"), QByteArray("frame"));
    }

#ifdef Q_OS_MACOS
    QSKIP("the platform keeps its own place for settings");
#endif
    const QString expected = home.filePath("state/ruvo/ruvo.conf");
    QVERIFY2(QFile::exists(expected), qPrintable(expected));
    QCOMPARE(QSettings(expected, QSettings::IniFormat).value("RuvoMainWindow").toByteArray(), QByteArray("frame"));
    QVERIFY(!QDir(home.filePath("config")).exists());
    QVERIFY(!QDir(home.filePath(".config")).exists());
}

// Compiled in, so windows show it before anything is installed.
void TestDesktop::applicationIconHasEverySize()
{
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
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
        const QImage image = icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
        const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        QVERIFY2(!seen.contains(pixels), qPrintable(symbol + " looks like " + seen.value(pixels)));
        seen.insert(pixels, symbol);
    }
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
