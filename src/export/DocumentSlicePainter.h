#pragma once

#include <QList>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QTextBlock>

#include <utility>

class QPainter;
class QTextDocument;

namespace ruvo {

// Draws horizontal slices of a laid-out document so that every text line is
// drawn on exactly one slice, the one holding its baseline, while pictures
// cut by a slice's edge show on both sides. For the page-break search a slice
// can instead show every line that meets it, as a clipped view of the page
// would: a line reaching below the page's bottom must be seen there, or the
// search takes the blank rows above its baseline for a place to cut. Drawing a slice with the
// document's own layout would put the lines whose boxes reach over the edge
// on both pages (clipped away, but still text a PDF reader finds twice), and
// Qt 6.4's QTextLayout::draw adds the last line above its clip rectangle as
// well. So blocks that cross a slice's edge are drawn here line by line; the
// rest, and all frames and tables, are left to the document's layout.
class DocumentSlicePainter {
public:
    // `palette` gives the text colour where the document sets none; slices
    // are `width` wide. The document must stay laid out as it is while this
    // painter is used.
    DocumentSlicePainter(QTextDocument &document, const QPalette &palette, qreal width);

    enum class Lines { OnBaselineSlice, WhereverTheyMeet };

    // Draws the part from `top` down `height` points at the painter's origin,
    // clipped to width × height.
    void draw(QPainter &painter, qreal top, qreal height, Lines lines = Lines::OnBaselineSlice) const;

    // Where the text lines that meet the slice hold their glyphs, from just
    // below the top of their ascent to the bottom of their descent, in
    // points from the slice's top. Rows there must never count as identical:
    // the vertical stems of "bold" alone would make a band.
    QList<std::pair<qreal, qreal>> textInk(qreal top, qreal height) const;

private:
    struct BlockLines {
        QTextBlock block;
        QPointF origin; // of the block's layout, in document coordinates
        QRectF rect;    // where the layout draws the block
    };

    void drawCrossingBlock(QPainter &painter, const BlockLines &lines, qreal top, qreal bottom, Lines shown) const;
    void drawListMarker(QPainter &painter, const BlockLines &lines) const;

    QTextDocument &m_document;
    QPalette m_palette;
    qreal m_width;
    QList<BlockLines> m_blocks;
};

} // namespace ruvo
