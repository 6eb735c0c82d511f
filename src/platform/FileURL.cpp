/*
 * Turns file URLs into comparable forms and takes names apart as text. Resolution keeps a fixed
 * order: the path is made absolute with its links intact, then links are resolved, and only then
 * are leftover dots cleaned away. standardizedFileURL does this for the folder alone and puts the
 * item's own name back.
 */
#include "platform/FileURL.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

namespace {

// Links are resolved before ".." is taken away: with L a link to /x/y/z,
// "L/../f" is /x/y/f, as the file system reads it. A missing item keeps its
// name below its nearest existing ancestor.
QString resolvedPath(const QString &path)
{
    // Empty for a missing item, whose parent is then tried instead: with /a a link to /b and no x
    // in it, /a/x becomes /b/x.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Ends the recursion at a bare name or an item directly below the root.
    if (slash <= 0)
        return path;
    return resolvedPath(path.left(slash)) + path.mid(slash);
}

} // namespace

QUrl normalizedFileURL(const QUrl &url)
{
    return QUrl::fromLocalFile(QDir::cleanPath(resolvedPath(absolutePathKeepingLinks(url.toLocalFile()))));
}

QUrl standardizedFileURL(const QUrl &url)
{
    const QString path = absolutePathKeepingLinks(url.toLocalFile());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // Paths such as /a/b/ or /a/.. end in no name worth keeping, so they are resolved as a whole.
    if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return normalizedFileURL(url);
    QString folder = normalizedFileURL(QUrl::fromLocalFile(path.left(slash))).toLocalFile();
    // The root already ends in a slash; adding another would give //name.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QUrl::fromLocalFile(folder + name);
}

QString absolutePathKeepingLinks(const QString &path)
{
    // QFileInfo::absoluteFilePath() would also clean the path as text.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

bool sameFile(const QUrl &a, const QUrl &b)
{
    return normalizedFileURL(a) == normalizedFileURL(b);
}

QString lastPathComponent(const QUrl &url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b/" gives "b", while the root stays "/".
    return slash < 0 || path == QLatin1String("/") ? path : path.mid(slash + 1);
}

QUrl deletingLastPathComponent(const QUrl &url)
{
    return QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath());
}

QString pathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot marks a hidden name, not an extension, so ".profile" has none.
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString deletingPathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

bool isDirectory(const QUrl &url)
{
    return QFileInfo(url.toLocalFile()).isDir();
}

bool isAbsentInExistingFolder(const QUrl &url)
{
    const QFileInfo info(url.toLocalFile());
    // exists() follows links and is false for a dangling one, hence the separate link check.
    return !info.exists() && !info.isSymLink() && QFileInfo(info.absolutePath()).isDir();
}

} // namespace ruvo
