#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QString>

namespace ruvo {

// Where a "#name" link of a PDF leads: a page (from 0) and the point that
// comes to the top left of the reader's view, in the page's PDF space
// (points from its bottom left).
struct InternalLinkTarget {
    int page = 0;
    QPointF point;
};

// The PDF Qt wrote, with each link whose URI is "#name" (percent-encoded
// or not) turned into a jump to the target of that name. Qt writes every
// link as a URI, which a reader would hand to a browser. The change is
// appended as an update of the file, so every byte written before stays
// where it is; links to names without a target stay as they are.
QByteArray withInternalLinks(const QByteArray &pdf, const QHash<QString, InternalLinkTarget> &targets);

} // namespace ruvo
