#pragma once

#include <QIcon>

namespace ruvo {

// ruvo's own icon in every size that is compiled in, for windows and the
// About sheet; the same drawing that is installed into the icon theme.
QIcon applicationIcon();

} // namespace ruvo
