#pragma once

#include "config/RuvoConfig.h"
#include "platform/HostPlatform.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace ruvo {

// The outcome of trying font names in order.
struct FontResolution {
    QFont font;
    // The name that yielded the font, as written; "system" when none did.
    QString usedName;
    // The names tried before usedName that yielded nothing, in list order
    // (all of them when none did). Names after usedName are never tried.
    QStringList missedNames;
};

// Tries each name at the size in points: the keywords "system" and
// "monospace" (spaces, tabs and case aside), else a PostScript name, else a
// family name. The first that yields a font wins; the system font is the last
// resort, so this never fails.
FontResolution resolveFontNames(const QStringList &names, double pointSize);
QFont resolveFont(const QStringList &names, double pointSize);

// No issue, or the one issue naming every font name that was not found before
// the one in use, each with a suggestion from the installed fonts if any.
QStringList fontIssues(const RuvoConfig &config);
// The sentence that closes the font issue: how to find a font's PostScript
// name with the platform's own tools.
QString fontNameAdvice(HostPlatform platform);

// The installed name closest to the requested one, judged on the letters and
// digits of both, or none when nothing shares a long enough start with it.
std::optional<QString> suggestFont(const QString &requested, const QStringList &installed);

} // namespace ruvo
