#pragma once

#include <QDateTime>
#include <QUrl>

#include <optional>

namespace ruvo {

// What a file looked like on disk; equal stamps mean an unchanged file.
// Modification date and size are what a user sees, but a program can set
// both back (cp -p, rsync -t, touch -r), so the stamp also holds what user
// space cannot set: which file it is (device and inode) and when its inode
// last changed.
struct FileStamp {
    QDateTime modified;
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 changedNanoseconds = 0; // since the epoch

    // None for a missing or unreadable item and for a folder.
    static std::optional<FileStamp> of(const QUrl &url);

    friend bool operator==(const FileStamp &a, const FileStamp &b) = default;
};

} // namespace ruvo
