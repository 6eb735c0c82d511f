#pragma once

#include <QImage>

namespace ruvo {

// Where a rendered page may end: the lowest band of identical pixel rows at
// least 2 points tall below the top fifth of the page. The band needs only
// identical rows, not white ones, so a code block's or table's uniform fill
// counts as much as empty space.
struct PageBreak {
    bool isBlank = false; // every pixel is opaque white
    qreal cutHeight = 0;  // in points from the top of the page
    bool operator==(const PageBreak &) const = default;
};

// `bitmap` is the page rasterised over its whole height; transparent pixels
// count as white. An opaque bitmap (Format_RGB32, Format_RGBX8888) is read in place.
PageBreak findPageBreak(const QImage &bitmap, qreal pageHeight);

} // namespace ruvo
