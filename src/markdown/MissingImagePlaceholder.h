#pragma once

#include <QRectF>

class QFont;
class QPaintDevice;
class QPainter;
class QString;

namespace ruvo {

// What stands in for a block image that could not be loaded: a dashed,
// rounded box with a photo symbol in the middle, as wide as the text column
// and 120 points high. The renderer draws it; this is its picture.
class MissingImagePlaceholder {
public:
    static constexpr qreal kHeightPoints = 120;

    // Paints into rect, given in the painter's units; unitsPerPoint converts
    // the fixed sizes (corner radius, dash, line and symbol size).
    static void paint(QPainter &painter, const QRectF &rect, qreal unitsPerPoint, bool dark);

    // The stand-in for an image inside a line: its alternative text in a
    // small dashed box, or the photo symbol alone where it has none. It sits
    // on the line's baseline as a word does.
    static QSizeF inlineSize(const QString &label, const QFont &font, QPaintDevice *device, qreal unitsPerPoint);
    // rect is what inlineSize gave, its bottom edge on the baseline. The
    // font is measured on `device` (none: the screen).
    static void paintInline(QPainter &painter, const QRectF &rect, const QString &label, const QFont &font,
                            QPaintDevice *device, qreal unitsPerPoint, bool dark);
};

} // namespace ruvo
