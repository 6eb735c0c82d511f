#pragma once

#include "config/RuvoConfig.h"

#include <QFont>
#include <QTextOption>

namespace ruvo {

// tabWidth spaces of the given width, but never less than 1, so a font with
// an empty space still moves text at a tab.
qreal tabInterval(qreal spaceWidth, int tabWidth);

// The distance between tab stops for text in the font: tabWidth widths of " ".
// Depends on the font, so it must be recomputed whenever the font changes.
qreal tabStopDistance(const QFont &font, int tabWidth);

// A text option with no explicit tab stops and the tab interval above, for
// the editor and the plain-text export. Stops count from the line's start.
QTextOption tabParagraphStyle(const QFont &font, const RuvoConfig &config);

} // namespace ruvo
