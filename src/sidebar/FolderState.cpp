#include "sidebar/FolderState.h"

#include "platform/FileURL.h"

namespace ruvo {

FolderState::FolderState(const QUrl &rootURL, QObject *parent)
    : QObject(parent)
    , m_rootURL(rootURL)
{
}

void FolderState::setShowSidebar(bool on)
{
    m_showSidebar = on;
    emit showSidebarChanged(on);
    emit changed();
}

bool FolderState::contains(const QUrl &url) const
{
    const QString root = normalizedFileURL(m_rootURL).toLocalFile();
    const QString path = normalizedFileURL(url).toLocalFile();
    if (path == root)
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace ruvo
