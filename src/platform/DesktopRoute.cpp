#include "platform/DesktopRoute.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace ruvo {

namespace {

// Judged on the name and the content together. Text types beyond plain
// text and Markdown are left out: scripts are text too.
bool isDocument(const QFileInfo &info)
{
    const QString type = QMimeDatabase().mimeTypeForFile(info).name();
    return type == u"text/plain" || type == u"text/markdown" || type == u"application/pdf"
        || type.startsWith(u"image/");
}

} // namespace

DesktopRoute desktopRoute(const QUrl &url)
{
    if (!url.isLocalFile()) {
        const QString scheme = url.scheme().toLower();
        return scheme == u"http" || scheme == u"https" || scheme == u"mailto" ? DesktopRoute::Open
                                                                              : DesktopRoute::Nothing;
    }
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return DesktopRoute::Nothing;
    // An application bundle is a folder the desktop would start.
    if (info.isDir())
        return info.isBundle() ? DesktopRoute::RevealFolder : DesktopRoute::Open;
    if (!info.isFile() || info.isExecutable() || !isDocument(info))
        return DesktopRoute::RevealFolder;
    return DesktopRoute::Open;
}

} // namespace ruvo
