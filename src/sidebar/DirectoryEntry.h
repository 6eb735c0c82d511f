#pragma once

#include <QList>
#include <QUrl>

namespace ruvo {

class SidebarFilter;

// One entry of a folder listing as the sidebar shows it.
struct DirectoryEntry {
    // Below the folder's cleaned path; a symbolic link keeps its own URL.
    QUrl url;
    // True also for a link whose target is a folder.
    bool isDirectory = false;

    friend bool operator==(const DirectoryEntry &, const DirectoryEntry &) = default;
};

// The folder's entries that the filter lets through, hidden ones included,
// folders first and then by name in the natural order (case-insensitive,
// digit runs compared as numbers); ties keep the listing's order. A folder
// that cannot be listed gives an empty list: nothing is reported.
QList<DirectoryEntry> listDirectory(const QUrl &folder, const SidebarFilter &filter);

} // namespace ruvo
