#pragma once

#include "platform/IcuRegex.h"
#include "syntax/SyntaxColor.h"

#include <QString>

#include <memory>

namespace ruvo {

// One highlighting rule: paint capture group `group` (0: the whole match) of
// every match of `regex` in `color`. group never exceeds the pattern's count
// of capture groups.
struct SyntaxRule {
    QString scope; // the colour name the rule was written with
    std::shared_ptr<const IcuRegex> regex;
    int group = 0;
    SyntaxColor color; // what `scope` named when the definition was built
};

} // namespace ruvo
