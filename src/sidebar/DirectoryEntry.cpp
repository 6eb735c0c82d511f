#include "sidebar/DirectoryEntry.h"

#include "sidebar/SidebarFilter.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace ruvo {

namespace {

const QCollator &naturalOrder()
{
    static const QCollator collator = [] {
        // Qt's collator compares code points for the C locale, ignoring case
        // and numeric mode; English collates as the common root order does.
        const QLocale system;
        QCollator c(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

QList<DirectoryEntry> listDirectory(const QUrl &folder, const SidebarFilter &filter)
{
    struct Sortable {
        DirectoryEntry entry;
        QCollatorSortKey key;
    };
    std::vector<Sortable> found;
    // Entries are named below the folder's cleaned path, so a row's URL can
    // be compared with a document's without cleaning each one again.
    const QString path = QDir::cleanPath(folder.toLocalFile());
    if (path.isEmpty())
        return {};
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (filter.excludes(name))
            continue;
        // isDir follows a symbolic link to its target; a broken link or an
        // unreadable kind counts as a file.
        const bool isDirectory = it.fileInfo().isDir();
        found.push_back({{QUrl::fromLocalFile(prefix + name), isDirectory}, naturalOrder().sortKey(name)});
    }
    // Sort keys make each comparison a byte compare instead of a collation.
    std::stable_sort(found.begin(), found.end(), [](const Sortable &a, const Sortable &b) {
        if (a.entry.isDirectory != b.entry.isDirectory)
            return a.entry.isDirectory;
        return a.key.compare(b.key) < 0;
    });
    QList<DirectoryEntry> entries;
    entries.reserve(qsizetype(found.size()));
    for (Sortable &item : found)
        entries.append(std::move(item.entry));
    return entries;
}

} // namespace ruvo
