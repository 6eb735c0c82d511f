/*
 * Passes a token on through the process environment, and only on the Wayland platform.
 */
#include "platform/WindowActivation.h"

#include <QGuiApplication>

namespace ruvo {

void adoptActivationToken(const QByteArray &token)
{
    if (!token.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", token);
}

} // namespace ruvo
