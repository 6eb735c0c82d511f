#include "platform/TextFile.h"

#include "platform/MessageText.h"
#include "platform/SafeWrite.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {

namespace {

QString tooLargeReason(qint64 size, qint64 limit)
{
    const QLocale locale;
    return QStringLiteral("The file is too large to open: %1, and ruvo holds at most %2 in memory on this computer.")
        .arg(locale.formattedDataSize(size), locale.formattedDataSize(limit));
}

} // namespace

FileReadResult readFileBytes(const QUrl &url)
{
    // Opening never waits: a named pipe with no writer would hold open() for
    // ever, and a device such as /dev/zero would be read until memory ran out.
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return {false, {}, QStringLiteral("The file doesn’t exist.")};
        // A socket cannot be opened at all; say what it is rather than ENXIO.
        struct stat info {};
        if (::stat(path.constData(), &info) == 0) {
            if (std::optional<QString> reason = notRegularFileReason(info.st_mode))
                return {false, {}, *reason};
        }
        return {false, {}, systemReason(error)};
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {false, {}, systemReason(errno)};
    if (const std::optional<QString> reason = notRegularFileReason(info.st_mode))
        return {false, {}, *reason};
    const qint64 limit = maximumFileReadSize();
    if (info.st_size > limit)
        return {false, {}, tooLargeReason(info.st_size, limit)};

    // The size is a hint: the file may grow while it is read, and files the
    // kernel makes up as they are read report none at all. One byte of room
    // past the size tells the end of the file from growth.
    QByteArray bytes(info.st_size > 0 ? info.st_size + 1 : 4096, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= limit)
                return {false, {}, tooLargeReason(filled + 1, limit)};
            bytes.resize(qMin(limit + 1, filled * 2));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {false, {}, systemReason(errno)};
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > limit)
        return {false, {}, tooLargeReason(filled, limit)};
    bytes.truncate(filled);
    return {true, std::move(bytes), {}};
}

std::optional<QString> notRegularFileReason(unsigned mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return QStringLiteral("The item is a folder, not a file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("The item is a device, not a regular file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("The item is a named pipe, not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("The item is a socket, not a regular file.");
    return QStringLiteral("The item is not a regular file.");
}

qint64 maximumFileReadSize()
{
    // A text is held as its bytes, then as UTF-16 at twice that, and the
    // editor's layout takes several times more again: a sixteenth of the
    // memory leaves room for all of it.
    static const qint64 limit = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        const qint64 fallback = qint64(1) << 30;
        return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 16 : fallback;
    }();
    return limit;
}

TextReadResult readUtf8File(const QUrl &url)
{
    const FileReadResult file = readFileBytes(url);
    if (!file.ok)
        return {false, {}, file.error};
    // Keep the BOM as U+FEFF in the text: it is written back unchanged.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(file.bytes);
    if (decoder.hasError())
        return {false, {}, QStringLiteral("The file is not valid UTF-8 text.")};
    return {true, text, {}};
}

QString writeUtf8FileAtomically(const QUrl &url, const QString &text)
{
    return writeFileAtomically(url, text.toUtf8());
}

QString writeFileAtomically(const QUrl &url, const QByteArray &bytes)
{
    return writeFileSafely(url.toLocalFile(), bytes).value_or(QString());
}

} // namespace ruvo
