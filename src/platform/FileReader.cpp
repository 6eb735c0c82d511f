#include "platform/FileReader.h"

#include "platform/FileURL.h"
#include "platform/MessageText.h"
#include "platform/TextFile.h"

#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <memory>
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

FileReader::FileReader(const QUrl &url)
{
    // Opening never waits: a named pipe with no writer would hold open() for
    // ever, and a device such as /dev/zero would be read until memory ran out.
    const QByteArray path = encodedLocalPath(url.toLocalFile());
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            m_error = QStringLiteral("The file doesn’t exist.");
            return;
        }
        // A socket cannot be opened at all; say what it is rather than ENXIO.
        struct stat info {};
        if (::stat(path.constData(), &info) == 0) {
            if (std::optional<QString> reason = notRegularFileReason(info.st_mode)) {
                m_error = *reason;
                return;
            }
        }
        m_error = systemReason(error);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        m_error = systemReason(errno);
    else if (std::optional<QString> reason = notRegularFileReason(info.st_mode))
        m_error = *reason;
    else if (info.st_size > maximumFileReadSize())
        m_error = tooLargeReason(info.st_size, maximumFileReadSize());
    if (!m_error.isEmpty()) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_sizeHint = info.st_size;
}

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<QString> FileReader::readBlocks(qint64 from, qint64 to, qsizetype blockSize,
                                              const std::function<bool(QByteArrayView)> &consume) const
{
    const qint64 limit = maximumFileReadSize();
    const std::unique_ptr<char[]> buffer(new char[size_t(blockSize)]);
    qint64 offset = from;
    for (;;) {
        qint64 wanted = to >= 0 ? std::min<qint64>(blockSize, to - offset) : blockSize;
        if (wanted <= 0)
            return std::nullopt;
        // Reading stops one byte past the limit: that tells a file that grew
        // too large from one that ends there.
        wanted = std::min(wanted, limit + 1 - offset);
        const qint64 n = readAt(offset, buffer.get(), wanted);
        if (n < 0)
            return systemReason(errno);
        if (n == 0)
            return std::nullopt;
        offset += n;
        if (offset > limit)
            return tooLargeReason(offset, limit);
        if (!consume(QByteArrayView(buffer.get(), n)))
            return std::nullopt;
    }
}

qint64 FileReader::readAt(qint64 offset, char *buffer, qint64 size) const
{
    qint64 filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(m_fd, buffer + filled, size_t(size - filled), off_t(offset + filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

} // namespace ruvo
