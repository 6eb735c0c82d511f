#pragma once

#include "export/LetterPDFWriter.h"

#include <QByteArray>

#include <optional>

class QTextDocument;

namespace ruvo {

// The page geometry of a rendered document on US Letter with one-inch margins.
inline constexpr qreal kDocumentPageWidth = 468;
inline constexpr qreal kDocumentPageHeight = 648;
// Page-break search bitmaps have this many pixels per point.
inline constexpr qreal kPageSearchScale = 2;

// The document, laid out kDocumentPageWidth wide for pdf.device(), cut into
// pages at bands of identical pixel rows (pageSlices) and drawn page by page
// as vector content, each text line on the pages it meets and only there.
// Nothing when the PDF cannot be written.
std::optional<QByteArray> documentPDF(QTextDocument &document, LetterPDFWriter &pdf);

} // namespace ruvo
