#include "sidebar/FolderState.h"

#include "config/ConfigStore.h"
#include "platform/FileURL.h"
#include "sidebar/FolderWatcher.h"
#include "sidebar/SidebarFilter.h"

namespace ruvo {

FolderState::FolderState(const QUrl &rootURL, QObject *parent)
    : FolderState(rootURL, &ConfigStore::shared(), parent)
{
}

FolderState::FolderState(const QUrl &rootURL, ConfigStore *configStore, QObject *parent)
    : QObject(parent)
    , m_rootURL(rootURL)
    , m_exclude(configStore->config().sidebarExclude)
{
    m_filter = std::make_shared<SidebarFilter>(m_exclude);
    m_root = std::make_unique<FileNode>(rootURL, true, m_filter);
    m_root->setExpanded(true);
    m_watcher = std::make_unique<FolderWatcher>(m_root.get());
    // Ends with this object; the value current now is already applied.
    connect(configStore, &ConfigStore::configChanged, this,
            [this](const RuvoConfig &config) { excludeChanged(config.sidebarExclude); });
}

FolderState::~FolderState() = default;

void FolderState::excludeChanged(const QStringList &patterns)
{
    if (patterns == m_exclude)
        return;
    m_exclude = patterns;
    // The filter must change first, or the refresh would list with the old patterns.
    m_filter->setPatterns(patterns);
    m_root->refresh();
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
    // The closing slash keeps siblings out: /a/foobar starts with /a/foo but not with /a/foo/.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace ruvo
