#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ruvo {

// A file URL with symbolic links resolved and "." and ".." removed, so two
// names of the same file compare equal.
QUrl normalizedFileURL(const QUrl &url);
// The URL a document keeps: its folder resolved as above, its own name kept,
// so a file opened through a link of its own still shows that link's name.
QUrl standardizedFileURL(const QUrl &url);
// `path` made absolute against the working directory, with its links and
// ".." steps left for normalizedFileURL to resolve in that order.
QString absolutePathKeepingLinks(const QString &path);
bool sameFile(const QUrl &a, const QUrl &b);

QString lastPathComponent(const QUrl &url);
QUrl deletingLastPathComponent(const QUrl &url);
// The file name without its last extension: "archive.tar.gz" → "archive.tar".
QString deletingPathExtension(const QString &name);
QString pathExtension(const QString &name);

// A local path as the file system spells it, and back. Bytes that are not
// UTF-8 are carried as the code units U+DC80 to U+DCFF, so a name listed
// from the disk opens and saves again by its real bytes.
QString decodedLocalPath(const QByteArray &bytes);
QByteArray encodedLocalPath(const QString &path);
// A name for people to read: bytes carried as above show as U+FFFD.
QString displayedFileName(const QString &name);

bool isDirectory(const QUrl &url);
// Nothing exists at the URL (not even a dangling link), but its folder does:
// a file can be created there.
bool isAbsentInExistingFolder(const QUrl &url);

} // namespace ruvo
