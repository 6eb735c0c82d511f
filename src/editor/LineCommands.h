#pragma once

#include "editor/TextRange.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace ruvo {

// The line commands (Shift Right and Left, and the indentation Tab and Return
// write), worked out from the text alone. Each command's result is a
// replacement of whole lines.
struct LineReplacement {
    TextRange range;     // the touched lines, including the last one's terminator
    QString replacement;
    TextRange selection; // what to select afterwards: all of the replaced lines

    friend bool operator==(const LineReplacement &, const LineReplacement &) = default;
};

// From the start of the first line touched by `range` to the end of the last
// one, including that line's terminator when it has one.
TextRange lineRange(QStringView text, TextRange range);

// The spaces and tabs at the start of the line holding `location`, but no
// further than `location` itself.
QString leadingIndentation(QStringView text, qsizetype location);

// What Shift Right puts before a line: tabWidth spaces, or one tab.
QString indentUnit(int tabWidth, bool tabInsertsSpaces);

// Empty when no line would change.
std::optional<LineReplacement> shiftRightEdit(QStringView text, TextRange selection, QStringView unit);
std::optional<LineReplacement> shiftLeftEdit(QStringView text, TextRange selection, int tabWidth);

} // namespace ruvo
