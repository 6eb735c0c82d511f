#include "sidebar/DirectoryEntry.h"

#include "platform/FileURL.h"
#include "sidebar/SidebarFilter.h"

#include <QCollator>
#include <QDir>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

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
    const QByteArray encodedPrefix = encodedLocalPath(prefix);
    // Read by hand rather than with QDirIterator, which leaves out names that
    // are not UTF-8: a folder must not look complete when it is not.
    DIR *dir = ::opendir(encodedPrefix.constData());
    if (!dir)
        return {};
    while (const dirent *item = ::readdir(dir)) {
        const QByteArray encodedName(item->d_name);
        if (encodedName == "." || encodedName == "..")
            continue;
        if (filter.excludes(encodedName))
            continue;
        // A link counts as a folder when its target is one; a broken link or
        // an unreadable kind counts as a file.
        bool isDirectory = item->d_type == DT_DIR;
        if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat info {};
            isDirectory = ::stat((encodedPrefix + encodedName).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        const QString name = decodedLocalPath(encodedName);
        found.push_back({{QUrl::fromLocalFile(prefix + name), isDirectory}, naturalOrder().sortKey(displayedFileName(name))});
    }
    ::closedir(dir);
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
