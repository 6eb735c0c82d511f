#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ruvo {

// Replaces the content of the file at `path` so that after a crash at any
// moment the old or the new content is whole on disk, and the file keeps
// what it carried: owner and group, permission bits (setuid, setgid and
// sticky included), extended attributes (ACLs included), other hard links.
// A symbolic link is followed and stays a link.
//
// The new content goes to a new hidden file beside the old one that then
// takes its name; such files left by earlier saves that were killed go too.
// Where that new file could not be given the old one's owner, group or
// attributes, or where the old file has other hard links, the file is
// written in place instead, by a process of its own that finishes even when
// ruvo is killed, after a copy of the old content beside it has reached the
// disk; the copy goes once the new content is safe.
//
// None on success, else the reason in the system's words. On failure the
// old file is as it was.
std::optional<QString> writeFileSafely(const QString &path, const QByteArray &bytes);

} // namespace ruvo
