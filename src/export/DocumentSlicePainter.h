#pragma once

#include <QList>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QTextBlock>

class QPainter;
class QTextDocument;

namespace ruvo {

// Draws horizontal slices of a laid-out document so that every text line is
// drawn on exactly one slice, the one holding its baseline, while pictures
// cut by a slice's edge show on both sides. Drawing a slice with the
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

    // Draws the part from `top` down `height` points at the painter's origin,
    // clipped to width × height.
    void draw(QPainter &painter, qreal top, qreal height) const;

private:
    struct BlockLines {
        QTextBlock block;
        QPointF origin; // of the block's layout, in document coordinates
        QRectF rect;    // where the layout draws the block
    };

    void drawCrossingBlock(QPainter &painter, const BlockLines &lines, qreal top, qreal bottom) const;
    void drawListMarker(QPainter &painter, const BlockLines &lines) const;

    QTextDocument &m_document;
    QPalette m_palette;
    qreal m_width;
    QList<BlockLines> m_blocks;
};

} // namespace ruvo
