#pragma once

#include <QIcon>
#include <QString>

namespace ruvo {

// The icon for a symbol name of the menus ("doc", "folder", "scissors" …):
// the desktop theme's icon of the same meaning, else a built-in one.
QIcon symbolIcon(const QString &symbolName);

} // namespace ruvo
