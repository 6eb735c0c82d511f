#include "platform/FileURL.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

QUrl normalizedFileURL(const QUrl &url)
{
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    // canonicalFilePath resolves every link but is empty for a missing item.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QUrl::fromLocalFile(canonical.isEmpty() ? path : canonical);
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
    return slash < 0 || path == QLatin1String("/") ? path : path.mid(slash + 1);
}

QUrl deletingLastPathComponent(const QUrl &url)
{
    return QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath());
}

QString pathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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

} // namespace ruvo
