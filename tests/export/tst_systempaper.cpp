#include "TestEnvironment.h"

#include "export/SystemPaper.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

class TestSystemPaper : public QObject {
    Q_OBJECT

private slots:
    void paperNames_data();
    void paperNames();
    void firstSettingThatNamesAPaperWins_data();
    void firstSettingThatNamesAPaperWins();
};

void TestSystemPaper::paperNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size"); // QPageSize::PageSizeId, -1 for none
    QTest::newRow("a4") << QStringLiteral("a4") << int(QPageSize::A4);
    QTest::newRow("Letter with a line break") << QStringLiteral("Letter\n") << int(QPageSize::Letter);
    QTest::newRow("legal") << QStringLiteral("legal") << int(QPageSize::Legal);
    QTest::newRow("unknown") << QStringLiteral("napkin") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestSystemPaper::paperNames()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const std::optional<QPageSize> paper = paperSizeNamed(name);
    QCOMPARE(paper ? int(paper->id()) : -1, size);
    QCOMPARE(paperNameInConfiguration("# paper for this system\n\n  a5  \nletter\n"), QStringLiteral("a5"));
}

void TestSystemPaper::firstSettingThatNamesAPaperWins_data()
{
    QTest::addColumn<QByteArray>("papersize");  // the PAPERSIZE variable; empty: unset
    QTest::addColumn<QByteArray>("configured"); // the PAPERCONF file's contents; empty: no file
    QTest::addColumn<QByteArray>("locale");     // LC_PAPER; empty: no locale variable set
    QTest::addColumn<int>("size");

    QTest::newRow("variable first") << QByteArray("legal") << QByteArray("a5\n") << QByteArray("C.UTF-8")
                                    << int(QPageSize::Legal);
    QTest::newRow("then the configuration file") << QByteArray() << QByteArray("# local\na5\n") << QByteArray("C.UTF-8")
                                                 << int(QPageSize::A5);
    QTest::newRow("unknown name falls through to Letter") << QByteArray("napkin") << QByteArray() << QByteArray()
                                                          << int(QPageSize::Letter);
    QTest::newRow("nothing set is Letter") << QByteArray() << QByteArray() << QByteArray() << int(QPageSize::Letter);
#if defined(__GLIBC__)
    // glibc's C locales measure A4.
    QTest::newRow("then the locale's paper") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << int(QPageSize::A4);
#endif
}

void TestSystemPaper::firstSettingThatNamesAPaperWins()
{
    QFETCH(QByteArray, papersize);
    QFETCH(QByteArray, configured);
    QFETCH(QByteArray, locale);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString configuration = dir.filePath(QStringLiteral("papersize"));
    if (!configured.isEmpty()) {
        QFile file(configuration);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(configured);
    }
    const auto orUnset = [](const QByteArray &value) { return value.isEmpty() ? std::nullopt : std::optional(value); };
    const ScopedVariable variable("PAPERSIZE", orUnset(papersize));
    const ScopedVariable file("PAPERCONF", configuration.toLocal8Bit());
    const ScopedVariable all("LC_ALL", std::nullopt);
    const ScopedVariable paper("LC_PAPER", orUnset(locale));
    const ScopedVariable lang("LANG", std::nullopt);
    QCOMPARE(int(systemPaperSize().id()), size);
}

QTEST_MAIN(TestSystemPaper)
#include "tst_systempaper.moc"
