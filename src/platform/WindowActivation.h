#pragma once

#include <QByteArray>

namespace ruvo {

// Lets the next window brought forward use the activation token another
// launch handed over: on Wayland a compositor raises a window only with a
// fresh token from the launcher. (Qt looks for it in XDG_ACTIVATION_TOKEN when
// a window asks to be activated.) An empty token changes nothing.
void adoptActivationToken(const QByteArray &token);

} // namespace ruvo
