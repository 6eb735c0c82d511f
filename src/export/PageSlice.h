#pragma once

#include <QImage>
#include <QList>

#include <functional>
#include <optional>

namespace ruvo {

// One page of a rendered document: the part from `top` down `height` points.
struct PageSlice {
    qreal top = 0;
    qreal height = 0;
    bool operator==(const PageSlice &) const = default;
};

// Renders the page-sized part of the document that starts `top` points down,
// or gives nothing when it cannot.
using PageRenderer = std::function<std::optional<QImage>(qreal top)>;

// Cuts a document `documentHeight` points tall into pages of at most
// `pageHeight` points, each ending half a point above the bottom of the band
// findPageBreak finds. Every
// slice starts where the previous one ended; the last one is a full page, and
// a page that would start at or below the document's end is added only when
// it is not blank (the first page always is).
QList<PageSlice> pageSlices(const PageRenderer &renderPage, qreal documentHeight, qreal pageHeight = 648);

} // namespace ruvo
