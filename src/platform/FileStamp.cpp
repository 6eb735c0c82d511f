#include "platform/FileStamp.h"

#include "platform/FileURL.h"

#include <sys/stat.h>

namespace ruvo {

namespace {

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QUrl &url)
{
    // stat follows symbolic links, so a link is stamped as the file it names.
    struct stat info {};
    if (::stat(encodedLocalPath(url.toLocalFile()).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
#if defined(__APPLE__)
    const timespec modified = info.st_mtimespec;
    const timespec changed = info.st_ctimespec;
#else
    const timespec modified = info.st_mtim;
    const timespec changed = info.st_ctim;
#endif
    return FileStamp{QDateTime::fromMSecsSinceEpoch(nanoseconds(modified) / 1'000'000, Qt::UTC),
                     qint64(info.st_size), quint64(info.st_dev), quint64(info.st_ino), nanoseconds(changed)};
}

} // namespace ruvo
