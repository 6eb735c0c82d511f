#pragma once

#include <QtGlobal>

namespace ruvo {

// A span of text in UTF-16 code units, as the text view counts positions.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

} // namespace ruvo
