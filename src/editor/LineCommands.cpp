#include "editor/LineCommands.h"

#include "text/LineBreaks.h"

#include <algorithm>

namespace ruvo {

namespace {

qsizetype clampedPosition(QStringView text, qsizetype position)
{
    return std::clamp<qsizetype>(position, 0, text.size());
}

qsizetype lineStart(QStringView text, qsizetype position)
{
    // between the CR and the LF of one terminator: that line ends after the LF
    if (position > 0 && position < text.size() && isCrLf(text[position - 1].unicode(), text[position].unicode()))
        --position;
    while (position > 0 && !isLineBreak(text[position - 1].unicode()))
        --position;
    return position;
}

qsizetype lineEnd(QStringView text, qsizetype position)
{
    while (position < text.size() && !isLineBreak(text[position].unicode()))
        ++position;
    if (position == text.size())
        return position;
    if (position + 1 < text.size() && isCrLf(text[position].unicode(), text[position + 1].unicode()))
        return position + 2;
    return position + 1;
}

// Rebuilds `lines` line by line, each line handed over without its break
// (a "\r\n" is one break), the breaks kept as they were.
template <typename Transform>
QString mapLines(QStringView lines, Transform transform)
{
    QString result;
    result.reserve(lines.size() + lines.size() / 8 + 16);
    qsizetype start = 0;
    for (;;) {
        qsizetype stop = start;
        while (stop < lines.size() && !isLineBreak(lines[stop].unicode()))
            ++stop;
        transform(lines.sliced(start, stop - start), result);
        if (stop == lines.size())
            return result;
        const qsizetype next = lineEnd(lines, stop);
        result += lines.sliced(stop, next - stop);
        start = next;
    }
}

bool isBlank(QStringView piece)
{
    return std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isSpace(); });
}

QStringView outdented(QStringView piece, int tabWidth)
{
    if (piece.startsWith(u'\t'))
        return piece.sliced(1);
    qsizetype spaces = 0;
    while (spaces < piece.size() && spaces < tabWidth && piece[spaces] == u' ')
        ++spaces;
    return piece.sliced(spaces);
}

// The lines a line command acts on. A selection that ends just after a line
// break leaves the line after it alone, even when the lines it does hold end
// in an empty one.
TextRange commandLines(QStringView text, TextRange selection)
{
    const qsizetype start = clampedPosition(text, selection.location);
    qsizetype end = clampedPosition(text, selection.end());
    if (end > start && isLineBreak(text[end - 1].unicode()))
        --end;
    return lineRange(text, {start, end - start});
}

std::optional<LineReplacement> editIfChanged(TextRange touched, QStringView original, QString replacement)
{
    if (replacement == original)
        return std::nullopt;
    const TextRange selection{touched.location, replacement.size()};
    return LineReplacement{touched, std::move(replacement), selection};
}

} // namespace

TextRange lineRange(QStringView text, TextRange range)
{
    const qsizetype start = clampedPosition(text, range.location);
    const qsizetype end = clampedPosition(text, range.end());
    // The last character decides the last line, so a range that ends just
    // after a line feed (whole lines dragged into the start of the next one)
    // does not take in that next line.
    const qsizetype last = end > start ? end - 1 : start;
    const qsizetype first = lineStart(text, start);
    return {first, lineEnd(text, last) - first};
}

QString leadingIndentation(QStringView text, qsizetype location)
{
    location = clampedPosition(text, location);
    const qsizetype start = lineStart(text, location);
    qsizetype indent = start;
    while (indent < location && (text[indent] == u' ' || text[indent] == u'\t'))
        ++indent;
    return text.sliced(start, indent - start).toString();
}

QString indentUnit(int tabWidth, bool tabInsertsSpaces)
{
    return tabInsertsSpaces ? QString(std::max(1, tabWidth), u' ') : QStringLiteral("\t");
}

std::optional<LineReplacement> shiftRightEdit(QStringView text, TextRange selection, QStringView unit)
{
    const TextRange touched = commandLines(text, selection);
    const QStringView original = text.sliced(touched.location, touched.length);
    QString replacement = mapLines(original, [unit](QStringView piece, QString &out) {
        if (!isBlank(piece))
            out += unit;
        out += piece;
    });
    return editIfChanged(touched, original, std::move(replacement));
}

std::optional<LineReplacement> shiftLeftEdit(QStringView text, TextRange selection, int tabWidth)
{
    const TextRange touched = commandLines(text, selection);
    const QStringView original = text.sliced(touched.location, touched.length);
    QString replacement = mapLines(original, [tabWidth](QStringView piece, QString &out) {
        out += outdented(piece, tabWidth);
    });
    return editIfChanged(touched, original, std::move(replacement));
}

} // namespace ruvo
