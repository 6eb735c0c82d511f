#pragma once

namespace ruvo {

// What ends a line, for the storage, the view and the line commands alike:
// LF, CR and the paragraph separator; a CR followed by an LF is one break.
constexpr bool isLineBreak(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x2029;
}

constexpr bool isCrLf(char16_t first, char16_t second)
{
    return first == u'\r' && second == u'\n';
}

} // namespace ruvo
