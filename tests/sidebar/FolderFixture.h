#pragma once

#include "sidebar/FileNode.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace ruvo::test {

// A temporary folder filled from a list of entries: "name/" is a folder,
// "a/b.txt" a file inside one, "link -> target" a symbolic link to a path
// relative to the folder.
class FolderFixture {
public:
    explicit FolderFixture(const QStringList &entries = {}) { add(entries); }

    void add(const QStringList &entries) const
    {
        for (const QString &entry : entries) {
            if (const qsizetype arrow = entry.indexOf(QStringLiteral(" -> ")); arrow >= 0)
                QFile::link(path(entry.mid(arrow + 4)), path(entry.left(arrow)));
            else if (entry.endsWith(u'/'))
                QDir().mkpath(path(entry));
            else
                writeFile(path(entry), "text\n");
        }
    }

    // Removes a file, a link or a whole folder.
    void remove(const QString &entry) const
    {
        if (!QFile::remove(path(entry)))
            QDir(path(entry)).removeRecursively();
    }

    QString path(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }
    QUrl url(const QString &relative = {}) const { return QUrl::fromLocalFile(path(relative)); }

private:
    QTemporaryDir m_dir;
};

// A file named by raw bytes, which need not be UTF-8.
inline bool writeRawNamedFile(const QByteArray &path, const QByteArray &bytes)
{
    std::FILE *file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    return std::fclose(file) == 0 && written;
}

// Children by name, folders marked with a trailing "/".
inline QStringList names(const QList<FileNode *> &nodes)
{
    QStringList result;
    for (const FileNode *node : nodes)
        result << node->name() + (node->isDirectory() ? QStringLiteral("/") : QString());
    return result;
}

inline QStringList names(const std::optional<QList<FileNode *>> &nodes)
{
    return nodes ? names(*nodes) : QStringList();
}

} // namespace ruvo::test
