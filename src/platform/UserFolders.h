#pragma once

#include <QString>

namespace ruvo {

// The XDG base folders: the variable when it holds an absolute path, else the
// default under the home folder (a relative value is ignored, as the XDG rules
// ask).
QString xdgConfigHome(); // $XDG_CONFIG_HOME, default ~/.config
QString xdgStateHome();  // $XDG_STATE_HOME, default ~/.local/state

// Sends what QSettings() remembers for the application (window frames) to
// xdgStateHome()/<organization>/<application>.conf, away from the user's
// configuration. On macOS the platform's own place stays.
void keepSettingsInStateHome();

} // namespace ruvo
