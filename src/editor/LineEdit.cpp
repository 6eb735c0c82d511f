#include "editor/LineEdit.h"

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

// Rebuilds `block` piece by piece, split at line feeds only: a CR before the
// LF stays at the end of its piece.
template <typename Transform>
QString mapPieces(QStringView block, Transform transform)
{
    QString result;
    result.reserve(block.size() + block.size() / 8 + 16);
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineFeed = block.indexOf(u'\n', start);
        const qsizetype stop = lineFeed < 0 ? block.size() : lineFeed;
        transform(block.sliced(start, stop - start), result);
        if (lineFeed < 0)
            return result;
        result += u'\n';
        start = lineFeed + 1;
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
// feed leaves the line after it alone, even when the lines it does hold end
// in an empty one.
TextRange commandLines(QStringView text, TextRange selection)
{
    const qsizetype start = clampedPosition(text, selection.location);
    qsizetype end = clampedPosition(text, selection.end());
    if (end > start && text[end - 1] == u'\n')
        --end;
    return lineRange(text, {start, end - start});
}

std::optional<LineEdit> editIfChanged(TextRange block, QStringView original, QString replacement)
{
    if (replacement == original)
        return std::nullopt;
    const TextRange selection{block.location, replacement.size()};
    return LineEdit{block, std::move(replacement), selection};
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

std::optional<LineEdit> shiftRightEdit(QStringView text, TextRange selection, QStringView unit)
{
    const TextRange block = commandLines(text, selection);
    const QStringView original = text.sliced(block.location, block.length);
    QString replacement = mapPieces(original, [unit](QStringView piece, QString &out) {
        if (!isBlank(piece))
            out += unit;
        out += piece;
    });
    return editIfChanged(block, original, std::move(replacement));
}

std::optional<LineEdit> shiftLeftEdit(QStringView text, TextRange selection, int tabWidth)
{
    const TextRange block = commandLines(text, selection);
    const QStringView original = text.sliced(block.location, block.length);
    QString replacement = mapPieces(original, [tabWidth](QStringView piece, QString &out) {
        out += outdented(piece, tabWidth);
    });
    return editIfChanged(block, original, std::move(replacement));
}

} // namespace ruvo
