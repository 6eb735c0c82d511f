#include "platform/DesktopRoute.h"

#include "TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruvo;

class TestDesktopRoute : public QObject {
    Q_OBJECT

private slots:
    void linksReachTheDesktopOnlyAsDocuments_data();
    void linksReachTheDesktopOnlyAsDocuments();
};

namespace {

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void TestDesktopRoute::linksReachTheDesktopOnlyAsDocuments_data()
{
    QTest::addColumn<QString>("link"); // a URL, or a file name in a folder of files below
    QTest::addColumn<int>("route");

    const auto open = int(DesktopRoute::Open);
    const auto reveal = int(DesktopRoute::RevealFolder);
    const auto nothing = int(DesktopRoute::Nothing);
    QTest::newRow("web page") << "https://example.org/a" << open;
    QTest::newRow("plain web page") << "http://example.org/a" << open;
    QTest::newRow("mail") << "mailto:a@example.org" << open;
    QTest::newRow("script scheme") << "javascript:alert(1)" << nothing;
    QTest::newRow("file transfer") << "ftp://example.org/a" << nothing;
    QTest::newRow("text") << "notes.txt" << open;
    QTest::newRow("Markdown") << "notes.md" << open;
    QTest::newRow("image") << "pic.png" << open;
    QTest::newRow("PDF") << "paper.pdf" << open;
    QTest::newRow("folder") << "sub" << open;
    QTest::newRow("missing file") << "gone.txt" << nothing;
    // Each of these runs through whatever its type is associated with.
    QTest::newRow("Java archive") << "tool.jar" << reveal;
    QTest::newRow("Windows program") << "setup.exe" << reveal;
    QTest::newRow("script without the execute bit") << "run.sh" << reveal;
    QTest::newRow("script by content alone") << "run" << reveal;
    QTest::newRow("desktop entry") << "app.desktop" << reveal;
    QTest::newRow("text with the execute bit") << "todo.txt" << reveal;
}

void TestDesktopRoute::linksReachTheDesktopOnlyAsDocuments()
{
    QFETCH(QString, link);
    QFETCH(int, route);

    QTemporaryDir dir;
    const QList<std::pair<QString, QByteArray>> files{
        {"notes.txt", "plain text\n"},
        {"notes.md", "# Heading\n"},
        {"pic.png", pngBytes()},
        {"paper.pdf", "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n"},
        {"tool.jar", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10)},
        {"setup.exe", QByteArray("MZ\x90\0\x03\0\0\0", 8)},
        {"run.sh", "#!/bin/sh\necho hi\n"},
        {"run", "#!/bin/sh\necho hi\n"},
        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n"},
        {"todo.txt", "plain text\n"},
    };
    for (const auto &[name, bytes] : files)
        QVERIFY(test::writeFile(dir.filePath(name), bytes));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("todo.txt")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QUrl url = link.contains(u':') ? QUrl(link) : QUrl::fromLocalFile(dir.filePath(link));
    QCOMPARE(int(desktopRoute(url)), route);
}

QTEST_GUILESS_MAIN(TestDesktopRoute)
#include "tst_desktoproute.moc"
