#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

// The shell-style name patterns that leave entries out of a folder window's
// tree. One instance is shared by the folder state and every node of the
// window, so new patterns apply to the whole tree at once.
class SidebarFilter {
public:
    explicit SidebarFilter(const QStringList &patterns = {});

    const QStringList &patterns() const { return m_patterns; }
    void setPatterns(const QStringList &patterns);

    // Whether some pattern matches the entry's own name (fnmatch, flags 0:
    // case-sensitive, and a leading "." is nothing special).
    bool excludes(const QString &name) const;
    // The same for a name as the file system spells it.
    bool excludes(const QByteArray &encodedName) const;

private:
    QStringList m_patterns;
    // In the file system's encoding, made once rather than per entry.
    QList<QByteArray> m_encoded;
};

} // namespace ruvo
