#pragma once

#include "text/TextStorage.h"

#include <QFont>
#include <QHash>
#include <QTextLayout>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace ruvo {

// A stretch of one line laid out on its own. Lines up to kPieceUnits long are
// one piece; a longer line (minified code, a data URL) is cut into pieces at
// grapheme boundaries, so typing into it lays out a few thousand characters,
// never the whole line.
struct TextPiece {
    qsizetype line = 0;
    qsizetype start = 0;
    qsizetype end = 0; // before the line's break, for the line's last piece
    qsizetype lineStart = 0;
    qsizetype lineEnd = 0;

    bool isFirstOfLine() const { return start == lineStart; }
    bool isLastOfLine() const { return end == lineEnd; }
    friend bool operator==(const TextPiece &, const TextPiece &) = default;
};

// One screen line: a line of a piece's layout.
struct TextRow {
    TextPiece piece;
    int index = 0; // into the piece's layout lines
    friend bool operator==(const TextRow &, const TextRow &) = default;
};

// The layouts of the pieces in and near view, wrapped to the view's width,
// with the display formats they are painted with. Only what is asked for is
// laid out. An edit drops the layouts of the lines it touched and keeps the
// others; new display formats are compared piece by piece as pieces are
// asked for; a change of width or font drops them all.
class TextLayoutCache {
public:
    static constexpr qsizetype kPieceUnits = 2048;
    // Piece layouts kept at most; a screen needs a few dozen.
    static constexpr qsizetype kMaxCachedLayouts = 2000;

    using FormatSource = std::function<QList<QTextLayout::FormatRange>(qsizetype start, qsizetype end)>;

    const TextStorage &text() const { return m_text; }
    void setText(const TextStorage &text);
    // The text after an edit that made [position, position + removed) of the
    // current text `added` units long.
    void replaceText(const TextStorage &text, qsizetype position, qsizetype removed, qsizetype added);
    // The display formats changed somewhere: each layout checks its own
    // before it is used next.
    void refreshFormats() { ++m_formatsGeneration; }
    void setWidth(qreal width);
    qreal width() const { return m_width; }
    void setFont(const QFont &font);
    void setTabStopDistance(qreal distance);
    void setFormatSource(FormatSource source) { m_formats = std::move(source); }
    // Text being composed by an input method, shown at `position`.
    void setPreedit(qsizetype position, const QString &text, const QList<QTextLayout::FormatRange> &formats);
    void invalidate();

    TextPiece pieceAt(qsizetype position) const;
    std::optional<TextPiece> nextPiece(const TextPiece &piece) const;
    std::optional<TextPiece> previousPiece(const TextPiece &piece) const;

    // Laid out with its formats. Valid until the next change of the text,
    // width or font; asking for other layouts evicts only the least recently
    // used one, never one asked for since.
    QTextLayout &layout(const TextPiece &piece);
    qreal height(const TextPiece &piece) { return layout(piece).boundingRect().height(); }

    TextRow rowAt(qsizetype position);
    std::optional<TextRow> nextRow(const TextRow &row);
    std::optional<TextRow> previousRow(const TextRow &row);
    QTextLine line(const TextRow &row) { return layout(row.piece).lineAt(row.index); }
    // The one measure of a screen line that painting, hit testing, the caret
    // and the ruler share: the laid-out height, fractional (QTextLine::height()
    // rounds up, and stepping by it drifts from where lines are painted).
    static qreal rowHeight(const QTextLine &line) { return line.rect().height(); }
    qreal rowHeight(const TextRow &row) { return rowHeight(line(row)); }
    // Where the line's glyphs stand, below its top.
    static qreal baseline(const QTextLine &line);
    // The cursor position in the row nearest to `x`, as an offset into the
    // piece: QTextLine::xToCursor, with a check on its answer.
    static int cursorAt(const QTextLayout &layout, const QTextLine &line, qreal x);
    // Where the row's text starts and ends, in the text.
    qsizetype rowStart(const TextRow &row);
    qsizetype rowEnd(const TextRow &row);

private:
    struct Entry {
        qsizetype start; // of the piece
        std::unique_ptr<QTextLayout> layout;
        quint64 formatsGeneration;
    };
    using Entries = std::list<Entry>;

    qsizetype cut(qsizetype lineStart, qsizetype lineEnd, qsizetype index) const;
    QList<QTextLayout::FormatRange> formatsOf(const TextPiece &piece) const;
    void drop(Entries::iterator entry);

    TextStorage m_text;
    qreal m_width = 100;
    QFont m_font;
    qreal m_tabStop = 80;
    FormatSource m_formats;
    qsizetype m_preeditPosition = -1;
    QString m_preeditText;
    QList<QTextLayout::FormatRange> m_preeditFormats;
    Entries m_entries; // the most recently used first
    QHash<qsizetype, Entries::iterator> m_byStart;
    quint64 m_formatsGeneration = 0;
};

} // namespace ruvo
