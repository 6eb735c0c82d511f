#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace ruvo {

// Folder and file operations beside TextFile's reading and writing, with the
// failure reasons worded the same way. Each returns none on success.

// Creates the folder and any missing folder above it; an existing one is fine.
std::optional<QString> createFolder(const QString &path);

// Copies `source` (a file or a Qt resource) into a new file at `target`.
// Whatever appeared at the target in the meantime is the user's and is
// never replaced: that fails.
std::optional<QString> copyToNewFile(const QString &source, const QString &target);

// The visible files directly inside `folder` (followed through links) whose
// extension is `extension` in any letter case, in code-point order of their
// names; devices, pipes and sockets count as files. None when the folder is
// missing.
QList<QUrl> filesWithExtension(const QUrl &folder, const QString &extension);

} // namespace ruvo
