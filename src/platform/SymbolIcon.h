#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace ruvo {

// The icon for a symbol name of the menus ("doc", "folder", "scissors" …):
// the desktop theme's icon of the same meaning, else a built-in one where Qt
// has one that means the same, else none. No two symbols share a picture.
QIcon symbolIcon(const QString &symbolName);

// Every symbol name symbolIcon() knows.
QStringList symbolNames();

} // namespace ruvo
