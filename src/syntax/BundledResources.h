#pragma once

namespace ruvo {

// The files compiled into the program (default syntax files, the icon) sit
// in a static library, whose resource registration the linker drops unless
// something refers to it: call this before reading any of them.
void registerBundledResources();

} // namespace ruvo
