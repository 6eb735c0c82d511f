#pragma once

#include "syntax/SyntaxColor.h"

#include <QString>

namespace ruvo {

// One coloured range found by the highlighter, in UTF-16 units of the
// scanned text.
struct SyntaxToken {
    qsizetype start = 0;
    qsizetype length = 0;
    QString scope; // of the rule that produced it; painting does not use it
    SyntaxColor color;

    qsizetype end() const { return start + length; }

    friend bool operator==(const SyntaxToken &, const SyntaxToken &) = default;
};

} // namespace ruvo
