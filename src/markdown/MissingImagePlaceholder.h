#pragma once

#include <QRectF>

class QPainter;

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
};

} // namespace ruvo
