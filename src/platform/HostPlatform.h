#pragma once

#include <QtGlobal>

namespace ruvo {

// The desktop ruvo runs on, for the few texts that name a platform's own tools
// (a font viewer, a key shortcut). Both wordings stay testable on either.
enum class HostPlatform {
    macOS,
    Linux, // and the other free desktops
};

#ifdef Q_OS_MACOS
inline constexpr HostPlatform hostPlatform = HostPlatform::macOS;
#else
inline constexpr HostPlatform hostPlatform = HostPlatform::Linux;
#endif

} // namespace ruvo
