#pragma once

#include <QPalette>

namespace ruvo {

// Whether the dark half of a light/dark colour pair applies: decided by the
// lightness of the palette's window colour, so a theme change is followed
// without asking the desktop.
inline bool isDarkAppearance(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace ruvo
