#include "platform/FileStamp.h"

#include <QFileInfo>

namespace ruvo {

std::optional<FileStamp> FileStamp::of(const QUrl &url)
{
    // QFileInfo follows symbolic links for the attributes read here.
    QFileInfo info(url.toLocalFile());
    if (!info.exists() || info.isDir())
        return std::nullopt;
    const QDateTime modified = info.lastModified().toUTC();
    if (!modified.isValid())
        return std::nullopt;
    return FileStamp{modified, info.size()};
}

} // namespace ruvo
