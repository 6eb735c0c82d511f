#pragma once

#include "export/PaperPDFWriter.h"

#include <QByteArray>

#include <optional>

class QTextDocument;

namespace ruvo {

// Page-break search bitmaps have this many pixels per point.
inline constexpr qreal kPageSearchScale = 2;

// The document, laid out as wide as pdf's text column for pdf.device(), cut into
// pages at bands of identical pixel rows (pageSlices) and drawn page by page
// as vector content, each text line on the pages it meets and only there.
// Links to "#name" jump to the page and place of the block holding that
// name. Nothing when the PDF cannot be written.
std::optional<QByteArray> documentPDF(QTextDocument &document, PaperPDFWriter &pdf);

} // namespace ruvo
