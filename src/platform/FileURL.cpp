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

namespace {

constexpr char16_t kFirstCarriedByte = 0xDC80;
constexpr char16_t kLastCarriedByte = 0xDCFF;

// A low surrogate that ends a pair is part of a character, not a byte.
bool isCarriedByte(const QString &path, qsizetype i)
{
    const char16_t c = path.at(i).unicode();
    return c >= kFirstCarriedByte && c <= kLastCarriedByte && (i == 0 || !path.at(i - 1).isHighSurrogate());
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
qsizetype utf8SequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes.at(i)) : 0; };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    const auto continuation = [&](qsizetype i, uchar low = 0x80, uchar high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // No overlong forms, and no surrogates: those are how bytes are carried.
        const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
        const uchar high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const uchar low = lead == 0xF0 ? 0x90 : 0x80;
        const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

QString decodedLocalPath(const QByteArray &bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString path;
    path.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = utf8SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        path += QString::fromUtf8(bytes.constData() + runStart, at - runStart);
        path += QChar(char16_t(0xDC00 + uchar(bytes.at(at))));
        runStart = ++at;
    }
    path += QString::fromUtf8(bytes.constData() + runStart, at - runStart);
    return path;
}

QByteArray encodedLocalPath(const QString &path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isCarriedByte(path, i))
            continue;
        bytes += QStringView(path).sliced(runStart, i - runStart).toUtf8();
        bytes += char(path.at(i).unicode() - 0xDC00);
        runStart = i + 1;
    }
    bytes += QStringView(path).sliced(runStart).toUtf8();
    return bytes;
}

QString displayedFileName(const QString &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isCarriedByte(name, i))
            continue;
        if (shown.isNull())
            shown = name;
        shown[i] = QChar::ReplacementCharacter;
    }
    return shown.isNull() ? name : shown;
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
