#pragma once

#include <QString>

namespace ruvo {

// A configuration or highlighting file that cannot be used as a whole;
// the description is the complete message shown to the user.
struct ConfigError {
    QString description;
};

} // namespace ruvo
