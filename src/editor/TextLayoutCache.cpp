#include "editor/TextLayoutCache.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Around a cut, only this much text is read to find a grapheme boundary.
constexpr qsizetype kCutWindow = 64;

} // namespace

void TextLayoutCache::setText(const TextStorage &text)
{
    m_text = text;
    invalidate();
}

void TextLayoutCache::setWidth(qreal width)
{
    // Clamped before the comparison, so going from 0 to -5 compares 1 with 1 and keeps the
    // layouts.
    width = std::max<qreal>(width, 1);
    if (width == m_width)
        return;
    m_width = width;
    invalidate();
}

void TextLayoutCache::setFont(const QFont &font)
{
    m_font = font;
    invalidate();
}

void TextLayoutCache::setTabStopDistance(qreal distance)
{
    if (distance == m_tabStop)
        return;
    m_tabStop = distance;
    invalidate();
}

void TextLayoutCache::setPreedit(qsizetype position, const QString &text, const QList<QTextLayout::FormatRange> &formats)
{
    // No piece starts below 0, so -1 makes layout() treat every piece as free of composition.
    m_preeditPosition = text.isEmpty() ? -1 : position;
    m_preeditText = text;
    m_preeditFormats = formats;
    invalidate();
}

void TextLayoutCache::invalidate()
{
    m_byStart.clear();
    m_entries.clear();
}

void TextLayoutCache::replaceText(const TextStorage &text, qsizetype position, qsizetype removed, qsizetype added)
{
    // The lines the edit touched, and the one before (a break typed after a
    // lone "\r" changes how it ends), are laid out again; pieces after them
    // keep their layouts at their new places.
    const qsizetype firstLine = std::max<qsizetype>(0, m_text.lineAt(position) - 1);
    const qsizetype lastLine = m_text.lineAt(position + removed);
    const qsizetype from = m_text.lineStart(firstLine);
    const qsizetype to = lastLine + 1 < m_text.lineCount() ? m_text.lineStart(lastLine + 1) : m_text.size() + 1;
    const qsizetype delta = added - removed;
    m_text = text;
    // Display formats move with the edit, but one that met it may have been
    // cut or dropped: the layouts kept check theirs before use.
    refreshFormats();
    m_byStart.clear();
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (entry->start >= from && entry->start < to) {
            entry = m_entries.erase(entry);
            continue;
        }
        if (entry->start >= to)
            entry->start += delta;
        m_byStart.insert(entry->start, entry);
        ++entry;
    }
}

void TextLayoutCache::drop(Entries::iterator entry)
{
    m_byStart.remove(entry->start);
    m_entries.erase(entry);
}

// The start of the index-th piece of a line: the grapheme boundary at or
// before index * kPieceUnits, so where a piece begins depends on nothing but
// the text around it.
qsizetype TextLayoutCache::cut(qsizetype lineStart, qsizetype lineEnd, qsizetype index) const
{
    const qsizetype target = lineStart + index * kPieceUnits;
    if (index <= 0)
        return lineStart;
    if (target >= lineEnd)
        return lineEnd;
    const qsizetype from = std::max(lineStart, target - kCutWindow);
    const qsizetype to = std::min(lineEnd, target + kCutWindow);
    const QString window = m_text.mid(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(int(target - from));
    if (finder.isAtBoundary())
        return target;
    const qsizetype previous = finder.toPreviousBoundary();
    // The finder reports 0 as a boundary merely because the window starts there, perhaps in
    // mid-cluster, so it does not count as a cut.
    if (previous > 0)
        return from + previous;
    // A cluster longer than the window: cut it, but never a surrogate pair.
    return m_text.at(target).isLowSurrogate() ? target - 1 : target;
}

TextPiece TextLayoutCache::pieceAt(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    TextPiece piece;
    piece.line = m_text.lineAt(position);
    piece.lineStart = m_text.lineStart(piece.line);
    piece.lineEnd = m_text.lineEnd(piece.line);
    if (piece.lineEnd - piece.lineStart <= kPieceUnits) {
        piece.start = piece.lineStart;
        piece.end = piece.lineEnd;
        return piece;
    }
    qsizetype index = (std::min(position, piece.lineEnd) - piece.lineStart) / kPieceUnits;
    piece.start = cut(piece.lineStart, piece.lineEnd, index);
    piece.end = cut(piece.lineStart, piece.lineEnd, index + 1);
    while (position < piece.start && index > 0) {
        --index;
        piece.end = piece.start;
        piece.start = cut(piece.lineStart, piece.lineEnd, index);
    }
    // Cuts move back from their nominal place, so the division can land a piece too early. If a
    // cut nominally at 1000 moved to 998, position 998 divides into the piece before it and is
    // moved on here: a position on a cut belongs to the piece starting there.
    while (position >= piece.end && piece.end < piece.lineEnd) {
        ++index;
        piece.start = piece.end;
        piece.end = cut(piece.lineStart, piece.lineEnd, index + 1);
    }
    return piece;
}

std::optional<TextPiece> TextLayoutCache::nextPiece(const TextPiece &piece) const
{
    if (!piece.isLastOfLine())
        return pieceAt(piece.end);
    if (piece.line + 1 >= m_text.lineCount())
        return std::nullopt;
    // Going by line number steps over the line break, which belongs to no piece.
    return pieceAt(m_text.lineStart(piece.line + 1));
}

std::optional<TextPiece> TextLayoutCache::previousPiece(const TextPiece &piece) const
{
    if (!piece.isFirstOfLine())
        return pieceAt(piece.start - 1);
    if (piece.line == 0)
        return std::nullopt;
    return pieceAt(m_text.lineEnd(piece.line - 1));
}

QList<QTextLayout::FormatRange> TextLayoutCache::formatsOf(const TextPiece &piece) const
{
    QList<QTextLayout::FormatRange> formats;
    if (m_formats)
        formats = m_formats(piece.start, piece.end);
    const bool composing = m_preeditPosition >= piece.start && m_preeditPosition <= piece.end
                           && pieceAt(m_preeditPosition) == piece;
    if (composing) {
        const qsizetype at = m_preeditPosition - piece.start;
        // Formats count positions in the text with the composition in it.
        for (QTextLayout::FormatRange &range : formats) {
            if (range.start >= at)
                range.start += int(m_preeditText.size());
        }
        for (QTextLayout::FormatRange range : std::as_const(m_preeditFormats)) {
            range.start += int(at);
            formats.append(range);
        }
    }
    return formats;
}

QTextLayout &TextLayoutCache::layout(const TextPiece &piece)
{
    if (const auto found = m_byStart.constFind(piece.start); found != m_byStart.cend()) {
        const Entries::iterator entry = *found;
        bool current = entry->formatsGeneration == m_formatsGeneration;
        if (!current && entry->layout->formats() == formatsOf(piece)) {
            entry->formatsGeneration = m_formatsGeneration;
            current = true;
        }
        if (current) {
            m_entries.splice(m_entries.begin(), m_entries, entry);
            return *entry->layout;
        }
        drop(entry);
    }
    if (qsizetype(m_entries.size()) >= kMaxCachedLayouts)
        drop(std::prev(m_entries.end()));
    auto layout = std::make_unique<QTextLayout>(m_text.mid(piece.start, piece.end - piece.start), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(m_tabStop);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const bool composing = m_preeditPosition >= piece.start && m_preeditPosition <= piece.end
                           && pieceAt(m_preeditPosition) == piece;
    if (composing)
        layout->setPreeditArea(int(m_preeditPosition - piece.start), m_preeditText);
    layout->setFormats(formatsOf(piece));

    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(m_width);
        line.setLeadingIncluded(true); // lines a font's line spacing apart
        line.setPosition(QPointF(0, y));
        y += rowHeight(line);
    }
    layout->endLayout();
    m_entries.push_front({piece.start, std::move(layout), m_formatsGeneration});
    m_byStart.insert(piece.start, m_entries.begin());
    return *m_entries.front().layout;
}

qreal TextLayoutCache::baseline(const QTextLine &line)
{
    return line.ascent() + (line.leadingIncluded() ? std::max<qreal>(0, line.leading()) : 0);
}

int TextLayoutCache::cursorAt(const QTextLayout &layout, const QTextLine &line, qreal x)
{
    const int answer = line.xToCursor(x);
    // On a letter with two or more marks at the start of a row, xToCursor
    // answers the row's end; an answer far from x gives way to the nearest
    // cursor position of the row.
    if (std::abs(line.cursorToX(answer) - x) <= rowHeight(line))
        return answer;
    int nearest = answer;
    qreal nearestDistance = std::abs(line.cursorToX(answer) - x);
    const int end = line.textStart() + line.textLength();
    for (int offset = line.textStart(); offset <= end;) {
        const qreal distance = std::abs(line.cursorToX(offset) - x);
        if (distance < nearestDistance) {
            nearest = offset;
            nearestDistance = distance;
        }
        const int next = layout.nextCursorPosition(offset);
        if (next <= offset)
            break;
        offset = next;
    }
    return nearest;
}

TextRow TextLayoutCache::rowAt(qsizetype position)
{
    const TextPiece piece = pieceAt(position);
    const QTextLayout &pieceLayout = layout(piece);
    // Positions outside the text are clamped into the piece, since the layout counts from the
    // piece's start.
    const QTextLine line = pieceLayout.lineForTextPosition(int(std::clamp(position, piece.start, piece.end) - piece.start));
    return {piece, line.isValid() ? line.lineNumber() : std::max(0, pieceLayout.lineCount() - 1)};
}

std::optional<TextRow> TextLayoutCache::nextRow(const TextRow &row)
{
    if (row.index + 1 < layout(row.piece).lineCount())
        return TextRow{row.piece, row.index + 1};
    const std::optional<TextPiece> next = nextPiece(row.piece);
    if (!next)
        return std::nullopt;
    return TextRow{*next, 0};
}

std::optional<TextRow> TextLayoutCache::previousRow(const TextRow &row)
{
    if (row.index > 0)
        return TextRow{row.piece, row.index - 1};
    const std::optional<TextPiece> previous = previousPiece(row.piece);
    if (!previous)
        return std::nullopt;
    // Entering a piece from below needs its row count, so it is laid out here; nextRow() can enter
    // at row 0 without that.
    return TextRow{*previous, std::max(0, layout(*previous).lineCount() - 1)};
}

qsizetype TextLayoutCache::rowStart(const TextRow &row)
{
    const QTextLine textLine = line(row);
    return textLine.isValid() ? row.piece.start + textLine.textStart() : row.piece.start;
}

qsizetype TextLayoutCache::rowEnd(const TextRow &row)
{
    const QTextLine textLine = line(row);
    if (!textLine.isValid())
        return row.piece.end;
    // The layout's lengths include composition text, which could otherwise carry the end past the
    // piece.
    return std::min(row.piece.end, row.piece.start + textLine.textStart() + textLine.textLength());
}

} // namespace ruvo
