#pragma once

#include "platform/HostPlatform.h"

#include <QString>

namespace ruvo {

// The commented text written as ruvo-config.json when the user opens the
// configuration and no file exists yet. Its values are the defaults, except
// that it turns highlighting on with "syntax.json". The comments on fonts
// name the tools of the platform given.
QString configTemplate(HostPlatform platform = hostPlatform);

} // namespace ruvo
