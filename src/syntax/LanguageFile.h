#pragma once

#include "platform/Json5.h"

#include <QString>

namespace ruvo {

// One language file as read from disk by the configuration store.
struct LanguageFile {
    QString name;     // the file name without its extension: "rust"
    QString fileName; // as shown in messages: "syntax/rust.syntax"
    Json5Value spec;  // the parsed content, of any kind
};

} // namespace ruvo
