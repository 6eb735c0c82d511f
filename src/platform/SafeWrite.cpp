#include "platform/SafeWrite.h"

#include "platform/MessageText.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <utility>
#include <variant>

namespace ruvo {

namespace {

// A failed step: the errno value, or none.
using Result = std::optional<int>;

Result writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        data += n;
        size -= n;
        offset += n;
    }
    return std::nullopt;
}

// Copies the whole content of `from` over `to`, which ends up that long.
Result copyContent(int from, int to)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (const Result failed = writeAll(to, buffer.constData(), n, offset))
            return failed;
        offset += n;
    }
    if (::ftruncate(to, off_t(offset)) != 0)
        return errno;
    return std::nullopt;
}

Result sync(int fd)
{
    return ::fsync(fd) == 0 ? Result() : Result(errno);
}

// Makes a rename or an unlink in the folder durable. A folder that cannot be
// synced (some network file systems) has done what it can.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new file beside `target` with a name no other program uses, created
// with the permissions new files get here (umask and default ACL applied):
// `prefix`, the target's name, `tag` and a random suffix.
struct NewFile {
    int fd = -1;
    QByteArray path;
};

std::variant<NewFile, int> createBeside(const QByteArray &target, const char *prefix, const char *tag)
{
    const qsizetype slash = target.lastIndexOf('/');
    // Short enough that the suffix keeps the name within NAME_MAX.
    const QByteArray name = target.mid(slash + 1).left(200);
    for (int attempt = 0;; ++attempt) {
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray path = target.left(slash + 1) + prefix + name + tag + suffix;
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return NewFile{fd, path};
        if (errno != EEXIST || attempt == 100)
            return errno;
    }
}

// Gives `fd` every extended attribute `source` has (ACLs are attributes
// too). Attributes the new file already holds with the same value (a
// security label the system gave it) are left as they are.
Result copyAttributes(const QByteArray &source, int fd)
{
    ssize_t length = ::listxattr(source.constData(), nullptr, 0);
    if (length < 0)
        return errno == ENOTSUP ? Result() : Result(errno);
    QByteArray names(length, Qt::Uninitialized);
    length = ::listxattr(source.constData(), names.data(), size_t(names.size()));
    if (length < 0)
        return errno;
    names.truncate(length);
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t size = ::getxattr(source.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return errno;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t read = ::getxattr(source.constData(), name.constData(), value.data(), size_t(value.size()));
        if (read < 0)
            return errno;
        value.truncate(read);
        QByteArray present(value.size() + 1, Qt::Uninitialized);
        const ssize_t presentSize = ::fgetxattr(fd, name.constData(), present.data(), size_t(present.size()));
        if (presentSize == read && present.left(read) == value)
            continue;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return errno;
    }
    return std::nullopt;
}

// The file a path names, with symbolic links followed (to a file that may
// not exist yet).
QByteArray followLinks(const QString &path)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        current = info.symLinkTarget();
    }
    return QFile::encodeName(current);
}

QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

// Writes over the file itself, so its inode, links, owner and attributes
// stay. A copy of the old content reaches the disk first; a failure part-way
// puts the old content back from it.
std::optional<QString> writeInPlace(const QByteArray &target, const struct stat &old, const QByteArray &bytes)
{
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemReason(errno);
    const auto closeTarget = qScopeGuard([fd] { ::close(fd); });

    // Not hidden: after a crash part-way, this is where the old text is.
    auto created = createBeside(target, "", ".ruvo-backup-");
    if (const int *error = std::get_if<int>(&created))
        return systemReason(*error);
    const NewFile backup = std::get<NewFile>(created);
    const auto closeBackup = qScopeGuard([&backup] { ::close(backup.fd); });
    const auto dropBackup = [&] {
        ::unlink(backup.path.constData());
        syncFolder(folderOf(target));
    };

    Result failed = copyContent(fd, backup.fd);
    if (!failed)
        failed = sync(backup.fd);
    if (failed) {
        dropBackup();
        return systemReason(*failed);
    }
    syncFolder(folderOf(target)); // the copy is found after a crash

    failed = writeAll(fd, bytes.constData(), bytes.size(), 0);
    if (!failed && ::ftruncate(fd, off_t(bytes.size())) != 0)
        failed = errno;
    if (!failed)
        failed = sync(fd);
    if (failed) {
        Result restored = copyContent(backup.fd, fd);
        if (!restored)
            restored = sync(fd);
        if (restored) {
            const QString kept = QFile::decodeName(backup.path.mid(backup.path.lastIndexOf('/') + 1));
            return systemReason(*failed) + QStringLiteral(" The previous version is kept in %1.").arg(quoted(kept));
        }
        dropBackup();
        return systemReason(*failed);
    }
    // Writing clears setuid and setgid for a writer other than root; an owner
    // may set them again.
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777))
        ::fchmod(fd, old.st_mode & 07777);
    dropBackup();
    return std::nullopt;
}

} // namespace

std::optional<QString> writeFileSafely(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = followLinks(path);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return systemReason(errno);
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return systemReason(EISDIR);
        if (const std::optional<QString> reason = notRegularFileReason(old.st_mode))
            return reason;
        // A file its user may not write stays as it is, even where its folder
        // would let us put another in its place.
        if (::access(target.constData(), W_OK) != 0)
            return systemReason(errno);
        // Another name of the same file would keep the old text.
        if (old.st_nlink > 1)
            return writeInPlace(target, old, bytes);
    }

    auto created = createBeside(target, ".", ".ruvo-");
    if (const int *error = std::get_if<int>(&created))
        return systemReason(*error);
    NewFile file = std::get<NewFile>(created);
    const auto discard = qScopeGuard([&file] {
        if (file.fd >= 0)
            ::close(file.fd);
        if (!file.path.isEmpty())
            ::unlink(file.path.constData());
    });

    if (const Result failed = writeAll(file.fd, bytes.constData(), bytes.size(), 0))
        return systemReason(*failed);
    // Owner and group first: changing them clears setuid and setgid, which
    // the mode then sets again. Whatever cannot be carried over is kept by
    // writing the old file itself instead.
    if (exists
        && (::fchown(file.fd, old.st_uid, old.st_gid) != 0 || copyAttributes(target, file.fd)
            || ::fchmod(file.fd, old.st_mode & 07777) != 0))
        return writeInPlace(target, old, bytes);
    if (const Result failed = sync(file.fd))
        return systemReason(*failed);
    const int fd = std::exchange(file.fd, -1);
    if (::close(fd) != 0)
        return systemReason(errno);
    if (::rename(file.path.constData(), target.constData()) != 0)
        return systemReason(errno);
    file.path.clear(); // renamed: nothing to discard
    syncFolder(folderOf(target));
    return std::nullopt;
}

} // namespace ruvo
