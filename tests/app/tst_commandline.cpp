#include "platform/BuildInfo.h"
#include "platform/SingleInstance.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace ruvo;

// The real program, started with arguments beside a running ruvo played by
// this test: options are answered before any hand-over, and only files (never
// an option) reach the running one.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void arguments_data();
    void arguments();

private:
    test::TemporaryHome m_home;
    std::unique_ptr<test::ScopedVariable> m_runtime;
    std::unique_ptr<SingleInstance> m_running;
};

void TestCommandLine::initTestCase()
{
    QDir(m_home.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_runtime = std::make_unique<test::ScopedVariable>("XDG_RUNTIME_DIR", QFile::encodeName(m_home.filePath("runtime")));
    m_running = std::make_unique<SingleInstance>();
    QCOMPARE(m_running->start({}), SingleInstance::Role::Running);
}

void TestCommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");    // the start of standard output; empty: none
    QTest::addColumn<QString>("err");    // standard error, whole
    QTest::addColumn<QStringList>("handed"); // names the running ruvo receives, in the work folder

    const QString usage = QStringLiteral("Usage: ruvo [OPTION]... [--] [FILE | FOLDER]...\n");
    const QString version = QStringLiteral("ruvo %1 (%2)\n").arg(build::version, build::buildNumber);
    const auto unknown = [](const char *option) {
        return QStringLiteral("ruvo: unknown option '%1'\nTry 'ruvo --help' for more information.\n").arg(option);
    };

    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "" << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << "" << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "" << QStringList{};
    // Options count wherever they stand, and then no file is opened.
    QTest::newRow("help after a file") << QStringList{"a.txt", "--help"} << 0 << usage << "" << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << 2 << "" << unknown("--bogus")
                                    << QStringList{};
    QTest::newRow("unknown short option") << QStringList{"a.txt", "-x"} << 2 << "" << unknown("-x") << QStringList{};
    // Qt's options would take the next word, a file name, for themselves.
    QTest::newRow("Qt option refused") << QStringList{"-style", "a.txt"} << 2 << "" << unknown("-style")
                                       << QStringList{};
    QTest::newRow("first option decides") << QStringList{"--version", "--bogus"} << 0 << version << ""
                                          << QStringList{};
    QTest::newRow("-- then --help is a file") << QStringList{"--", "--help"} << 0 << "" << ""
                                              << QStringList{"--help"};
    QTest::newRow("-- ends options for good") << QStringList{"a.txt", "--", "-x", "--"} << 0 << "" << ""
                                              << QStringList{"a.txt", "-x", "--"};
    QTest::newRow("lone dash is a file") << QStringList{"-", "b.txt"} << 0 << "" << "" << QStringList{"-", "b.txt"};
}

void TestCommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, handed);

    QSignalSpy received(m_running.get(), &SingleInstance::pathsReceived);
    QProcess ruvo;
    ruvo.setWorkingDirectory(m_home.path());
    QSignalSpy finished(&ruvo, &QProcess::finished);
    ruvo.start(QStringLiteral(RUVO_BINARY), arguments);
    // The running ruvo answers from this event loop, so no blocking wait.
    QVERIFY(finished.wait(20000));

    const QString standardError = QString::fromLocal8Bit(ruvo.readAllStandardError());
    QCOMPARE(ruvo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(ruvo.exitCode() == exitCode, qPrintable(standardError));
    const QString standardOutput = QString::fromLocal8Bit(ruvo.readAllStandardOutput());
    QVERIFY2(out.isEmpty() ? standardOutput.isEmpty() : standardOutput.startsWith(out), qPrintable(standardOutput));
    QCOMPARE(standardError, err);
    if (handed.isEmpty()) {
        QCOMPARE(received.count(), 0);
    } else {
        QTRY_COMPARE(received.count(), 1);
        QStringList expected;
        for (const QString &name : std::as_const(handed))
            expected.append(m_home.filePath(name));
        QCOMPARE(received[0][0].toStringList(), expected);
    }
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
