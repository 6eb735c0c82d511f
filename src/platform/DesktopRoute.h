#pragma once

#include <QUrl>

namespace ruvo {

// What the desktop may be given for a link. Its opener runs whatever a type
// is associated with (a .jar through Java, an .exe through Wine, a script
// through its interpreter), so only pages, mail and documents are opened;
// any other file is shown in its folder.
enum class DesktopRoute {
    Open,         // the URL itself: a web page, a mail, a folder, a text, image or PDF file
    RevealFolder, // the folder holding the file
    Nothing,      // another scheme, or a file that is not there
};

DesktopRoute desktopRoute(const QUrl &url);

} // namespace ruvo
