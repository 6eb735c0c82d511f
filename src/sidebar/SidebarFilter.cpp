#include "sidebar/SidebarFilter.h"

#include "platform/FileURL.h"

#include <fnmatch.h>

namespace ruvo {

SidebarFilter::SidebarFilter(const QStringList &patterns)
{
    setPatterns(patterns);
}

void SidebarFilter::setPatterns(const QStringList &patterns)
{
    m_patterns = patterns;
    m_encoded.clear();
    m_encoded.reserve(patterns.size());
    for (const QString &pattern : patterns)
        m_encoded.append(encodedLocalPath(pattern));
}

bool SidebarFilter::excludes(const QString &name) const
{
    return !m_encoded.isEmpty() && excludes(encodedLocalPath(name));
}

bool SidebarFilter::excludes(const QByteArray &encoded) const
{
    for (const QByteArray &pattern : m_encoded)
        if (fnmatch(pattern.constData(), encoded.constData(), 0) == 0)
            return true;
    return false;
}

} // namespace ruvo
