#include "platform/SafeWrite.h"

#include "platform/FileURL.h"
#include "platform/MessageText.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Copies the whole content of `from` over `to`, which ends up that long,
// through `buffer`.
Result copyContent(int from, int to, char *buffer, size_t bufferSize)
{
    qint64 offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, bufferSize, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (const Result failed = writeAll(to, buffer, n, offset))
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
void syncFolder(const char *folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A hidden new file beside `target` with a name no other program uses,
// created with the permissions new files get here (umask and default ACL
// applied). It stays locked while open, which tells a file in use from one a
// killed save left behind.
struct NewFile {
    int fd = -1;
    QByteArray path;
};

QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

// Short enough that a suffix keeps the name within NAME_MAX.
QByteArray nameForBeside(const QByteArray &target)
{
    return target.mid(target.lastIndexOf('/') + 1).left(200);
}

const char kTemporaryTag[] = ".ruvo-";

bool isOwnTemporaryName(const QByteArray &entry, const QByteArray &target)
{
    const QByteArray start = '.' + nameForBeside(target) + kTemporaryTag;
    if (!entry.startsWith(start) || entry.size() == start.size() || entry.size() > start.size() + 13)
        return false;
    return std::all_of(entry.begin() + start.size(), entry.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

bool namesFile(const QByteArray &path, int fd)
{
    struct stat named {}, open {};
    return ::lstat(path.constData(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev
        && named.st_ino == open.st_ino;
}

std::variant<NewFile, int> createTemporaryBeside(const QByteArray &target)
{
    const QByteArray name = nameForBeside(target);
    const QByteArray folder = folderOf(target);
    for (int attempt = 0;; ++attempt) {
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray path = folder + '.' + name + kTemporaryTag + suffix;
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            return errno;
        if (fd < 0)
            continue;
        // Another save's clean-up may have taken it between open and lock.
        // Where locks are not supported, no clean-up ever takes it.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((locked || errno != EWOULDBLOCK) && namesFile(path, fd))
            return NewFile{fd, path};
        ::close(fd);
        if (attempt == 100)
            return EEXIST;
    }
}

// Hidden temporaries of earlier saves of `target` that were killed before
// they could remove theirs: files of this user that no running save holds.
void removeStaleTemporaries(const QByteArray &target)
{
    const QByteArray folder = folderOf(target);
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return;
    const auto closeListing = qScopeGuard([listing] { ::closedir(listing); });
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!isOwnTemporaryName(name, target))
            continue;
        const QByteArray path = folder + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(path, fd))
            ::unlink(path.constData());
        ::close(fd);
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
    return encodedLocalPath(current);
}

// What the in-place write needs, prepared beforehand: it runs where it may
// not allocate.
struct InPlaceJob {
    int target = -1;
    const char *backupPath = nullptr;
    const char *folder = nullptr;
    const char *data = nullptr;
    qint64 size = 0;
    char *buffer = nullptr;
    size_t bufferSize = 0;
    mode_t mode = 0; // the permission bits the file had
};

struct InPlaceOutcome {
    int error = 0;
    bool backupKept = false;
};

// Writes over the file itself, so its inode, links, owner and attributes
// stay. A copy of the old content reaches the disk first; a failure part-way
// puts the old content back from it. Calls only what is safe after fork().
InPlaceOutcome runInPlaceJob(const InPlaceJob &job)
{
    // Not hidden: after a power loss part-way, this is where the old text is.
    // Readable by its owner alone, whoever may read the file.
    const int backup = ::open(job.backupPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (backup < 0)
        return {errno, false};
    const auto dropBackup = [&] {
        ::close(backup);
        ::unlink(job.backupPath);
        syncFolder(job.folder);
    };

    Result failed = copyContent(job.target, backup, job.buffer, job.bufferSize);
    if (!failed)
        failed = sync(backup);
    if (failed) {
        dropBackup();
        return {*failed, false};
    }
    syncFolder(job.folder); // the copy is found after a crash

    failed = writeAll(job.target, job.data, job.size, 0);
    if (!failed && ::ftruncate(job.target, off_t(job.size)) != 0)
        failed = errno;
    if (!failed)
        failed = sync(job.target);
    if (failed) {
        Result restored = copyContent(backup, job.target, job.buffer, job.bufferSize);
        if (!restored)
            restored = sync(job.target);
        if (restored) {
            ::close(backup);
            return {*failed, true};
        }
        dropBackup();
        return {*failed, false};
    }
    // Writing clears setuid and setgid for a writer other than root; an owner
    // may set them again.
    struct stat now {};
    if (::fstat(job.target, &now) == 0 && (now.st_mode & 07777) != job.mode)
        ::fchmod(job.target, job.mode);
    dropBackup();
    return {};
}

// Runs the in-place write in a process of its own, which finishes it even
// when ruvo is killed or crashes meanwhile: the file ends old or new, never
// part of each. Where no process can be made, it runs here.
InPlaceOutcome writeInPlaceApart(const InPlaceJob &job)
{
    int channel[2];
#ifdef Q_OS_LINUX
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return runInPlaceJob(job);
#else
    if (::pipe(channel) != 0)
        return runInPlaceJob(job);
    ::fcntl(channel[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(channel[1], F_SETFD, FD_CLOEXEC);
#endif
    const pid_t writer = ::fork();
    if (writer < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return runInPlaceJob(job);
    }
    if (writer == 0) {
        ::close(channel[0]);
        // Out of the terminal's process group, so its Ctrl-C reaches ruvo
        // but not the write; a report nobody reads any more is no reason to stop.
        ::setpgid(0, 0);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
        const InPlaceOutcome outcome = runInPlaceJob(job);
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &outcome, sizeof outcome);
        ::_exit(0);
    }
    ::close(channel[1]);
    InPlaceOutcome outcome;
    size_t received = 0;
    while (received < sizeof outcome) {
        const ssize_t n = ::read(channel[0], reinterpret_cast<char *>(&outcome) + received, sizeof outcome - received);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received += size_t(n);
    }
    ::close(channel[0]);
    while (::waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (received != sizeof outcome)
        return {EIO, false};
    return outcome;
}

std::optional<QString> writeInPlace(const QByteArray &target, const struct stat &old, const QByteArray &bytes)
{
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemReason(errno);
    const auto closeTarget = qScopeGuard([fd] { ::close(fd); });

    const QByteArray backupPath = target + ".ruvo-backup-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray folder = folderOf(target);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    const InPlaceJob job{fd,           backupPath.constData(), folder.constData(),  bytes.constData(),
                         bytes.size(), buffer.data(),          size_t(buffer.size()), mode_t(old.st_mode & 07777)};
    const InPlaceOutcome outcome = writeInPlaceApart(job);
    if (outcome.error == 0)
        return std::nullopt;
    if (outcome.backupKept) {
        const QString kept = QFile::decodeName(backupPath.mid(backupPath.lastIndexOf('/') + 1));
        return systemReason(outcome.error) + QStringLiteral(" The previous version is kept in %1.").arg(quoted(kept));
    }
    return systemReason(outcome.error);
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

    removeStaleTemporaries(target);
    auto created = createTemporaryBeside(target);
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
    syncFolder(folderOf(target).constData());
    return std::nullopt;
}

} // namespace ruvo
