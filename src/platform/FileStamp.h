#pragma once

#include <QDateTime>
#include <QUrl>

#include <optional>

namespace ruvo {

// Modification date and size of a file; equal stamps mean an unchanged file.
struct FileStamp {
    QDateTime modified;
    qint64 size = 0;

    // None for a missing or unreadable item and for a folder.
    static std::optional<FileStamp> of(const QUrl &url);

    friend bool operator==(const FileStamp &a, const FileStamp &b)
    {
        return a.modified == b.modified && a.size == b.size;
    }
};

} // namespace ruvo
