#pragma once

#include <QtGlobal>

namespace ruvo {

// One replacement in a text: `removed` units at `position` became `added` units.
struct TextEdit {
    qsizetype position = 0;
    qsizetype removed = 0;
    qsizetype added = 0;

    friend bool operator==(const TextEdit &, const TextEdit &) = default;
};

} // namespace ruvo
