/*
 * Checks reading and atomic saving against a real Linux file system. The reading tests put
 * something unusual at a path, or take a file the kernel provides, and look at the bytes or the
 * refusal they get. The saving tests give a file a link, mode bits, an owner or attributes, record
 * its state, save over it and compare. Rows that need root, setfacl or support from the file
 * system are skipped where these are lacking.
 */
#include "platform/TextFile.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace ruvo;
using ruvo::test::readFile;
using ruvo::test::writeFile;

namespace {

// The path in the bytes that system calls expect. The array is a temporary at the call sites, so
// its constData() is good only until the end of that statement.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Follows symbolic links, so for a link it describes the target.
struct stat statOf(const QString &path)
{
    struct stat info {};
    ::stat(encoded(path).constData(), &info);
    return info;
}

// An extended attribute's value, or a null array when the file has none.
QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(4096, '\0');
    // A value longer than the buffer makes the call fail and so reads as null too.
    const ssize_t size = ::getxattr(encoded(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void filesWithoutASizeAreReadWhole();
    void saveKeepsWhatTheFileCarried_data();
    void saveKeepsWhatTheFileCarried();
    void newFileGetsTheUsualPermissions();
};

void TestTextFile::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the start of it

    // Reading a device never ends; opening a pipe with no writer never returns.
    QTest::newRow("device") << "device" << "The item is a device, not a regular file.";
    QTest::newRow("link to a device") << "device link" << "The item is a device, not a regular file.";
    QTest::newRow("named pipe") << "pipe" << "The item is a named pipe, not a regular file.";
    QTest::newRow("socket") << "socket" << "The item is a socket, not a regular file.";
    QTest::newRow("folder") << "folder" << "The item is a folder, not a file.";
    // Sparse: as large as it says, yet it takes no room on the disk.
    QTest::newRow("larger than memory can hold") << "huge" << "The file is too large to open: ";
    QTest::newRow("missing") << "missing" << "The file doesn’t exist.";
}

void TestTextFile::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("item"));
    int listening = -1;
    // "missing" matches no branch, so nothing is created at the path.
    if (kind == u"device") {
        path = QStringLiteral("/dev/zero");
    } else if (kind == u"device link") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(encoded(path).constData(), 0600), 0);
    } else if (kind == u"socket") {
        // Binding alone creates the socket's entry in the folder; nobody has to listen. The path
        // must fit into sun_path, a short fixed array, or it is cut off.
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, encoded(path).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"huge") {
        QFile file(path);
        // 2^40 bytes, or 1 TiB. The cast comes first because shifting a plain int by 40 is
        // undefined.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 40));
    }

    const FileReadResult result = readFileBytes(QUrl::fromLocalFile(path));
    // Closed before the checks, since a failing check returns from the function at once.
    if (listening >= 0)
        ::close(listening);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(reason), qPrintable(result.error));
    QVERIFY(result.bytes.isEmpty());
}

void TestTextFile::filesWithoutASizeAreReadWhole()
{
    // The kernel makes this file up as it is read; it reports a size of 0.
    const FileReadResult result = readFileBytes(QUrl::fromLocalFile(QStringLiteral("/proc/self/status")));
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.bytes.startsWith("Name:"));
    // This field comes after the first line, so finding it shows that reading went on past the
    // start in spite of the reported size of 0.
    QVERIFY(result.bytes.contains("\nPid:"));
}

void TestTextFile::saveKeepsWhatTheFileCarried_data()
{
    QTest::addColumn<QString>("carried");
    QTest::newRow("second hard link") << "link";
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("setgid and sticky bits") << "mode";
    QTest::newRow("owner and group") << "owner";
    QTest::newRow("extended attribute") << "xattr";
    QTest::newRow("access control list") << "acl";
}

void TestTextFile::saveKeepsWhatTheFileCarried()
{
    QFETCH(QString, carried);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    const QString other = dir.filePath(QStringLiteral("other name.txt"));
    QVERIFY(writeFile(path, "old text\n"));
    // The name the save is given. The checks below look at `path`, the real file, even when the
    // save went through the symbolic link.
    QString saveTo = path;

    if (carried == u"link") {
        QCOMPARE(::link(encoded(path).constData(), encoded(other).constData()), 0);
    } else if (carried == u"symlink") {
        QVERIFY(QFile::link(path, other));
        saveTo = other;
    } else if (carried == u"mode") {
        // Setgid (02000) and sticky (01000) on top of 0640.
        QCOMPARE(::chmod(encoded(path).constData(), 03640), 0);
    } else if (carried == u"owner") {
        if (!isRoot())
            QSKIP("only root can give a file to another user");
        // Plain numbers are enough here; no such user or group has to exist.
        QCOMPARE(::chown(encoded(path).constData(), 1234, 5678), 0);
    } else if (carried == u"xattr") {
        if (::setxattr(encoded(path).constData(), "user.ruvo.note", "kept", 4, 0) != 0)
            QSKIP("this file system keeps no user attributes");
    } else if (carried == u"acl") {
        // execute() also gives a nonzero result when the program cannot be started, so one test
        // covers a missing tool and a refused list.
        if (QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:1234:rw"), path}) != 0)
            QSKIP("setfacl is missing or the file system keeps no ACLs");
    }
    // Taken after the preparation above and before the save, so that the comparisons cover what
    // the row has set up.
    const struct stat before = statOf(path);
    const QByteArray acl = attribute(path, "system.posix_acl_access");

    // An empty string means success; otherwise it is the error text, which the failed comparison
    // then prints.
    QCOMPARE(writeUtf8FileAtomically(QUrl::fromLocalFile(saveTo), QStringLiteral("new text\n")), QString());

    QCOMPARE(readFile(path), QByteArray("new text\n"));
    const struct stat after = statOf(path);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(attribute(path, "system.posix_acl_access"), acl);
    if (carried == u"link") {
        QCOMPARE(readFile(other), QByteArray("new text\n"));
        // The same inode means that the file was rewritten in place. Renaming a new file over
        // `path` would leave the second name with the old text.
        QCOMPARE(after.st_ino, before.st_ino);
    } else if (carried == u"symlink") {
        // The save must reach the target and not put a regular file where the link was.
        QVERIFY(QFileInfo(other).isSymLink());
    } else if (carried == u"xattr") {
        QCOMPARE(attribute(path, "user.ruvo.note"), QByteArray("kept"));
    } else if (carried == u"acl") {
        // Without this, two null arrays would compare equal above and the row would pass with no
        // list at all.
        QVERIFY(!acl.isEmpty());
    }
    // Nothing of the save is left beside the file.
    QStringList expected{QStringLiteral("kept.txt")};
    if (carried == u"link" || carried == u"symlink")
        expected << QStringLiteral("other name.txt");
    // Hidden and system entries are included so that a leftover temporary file shows up. Sorting
    // by name gives the order of `expected`.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name),
             expected);
}

void TestTextFile::newFileGetsTheUsualPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    // With a known umask the expected mode can be worked out: 0666 without 022 is 0644. A file
    // left with the 0600 usual for temporary files would fail the check.
    const mode_t mask = ::umask(022);
    QCOMPARE(writeUtf8FileAtomically(QUrl::fromLocalFile(path), QStringLiteral("text")), QString());
    ::umask(mask);
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0644));
    QCOMPARE(readFile(path), QByteArray("text"));
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
