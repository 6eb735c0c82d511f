#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace ruvo {

// The installed fonts as fontconfig knows them, turned into Qt fonts.
// Main thread only, like the rest of Qt's font handling.

// The face whose PostScript name is exactly postScriptName, at the size in
// points; none when no installed face has that name.
std::optional<QFont> fontWithPostScriptName(const QString &postScriptName, double pointSize);

// The regular upright face of the installed family with that name (letter
// case aside), at the size in points; none when no such family is installed.
std::optional<QFont> fontWithFamily(const QString &family, double pointSize);

// The PostScript names of all installed fonts, each once, in code-point order.
QStringList availableFonts();

} // namespace ruvo
