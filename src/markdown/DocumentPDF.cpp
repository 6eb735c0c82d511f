#include "markdown/DocumentPDF.h"

#include "markdown/DocumentSlicePainter.h"
#include "markdown/PageSlice.h"

#include <QTextDocument>

#include <cmath>

namespace ruvo {

namespace {

std::optional<QImage> searchBitmap(const DocumentSlicePainter &slices, qreal top)
{
    QImage bitmap(int(kDocumentPageWidth * kPageSearchScale), int(kDocumentPageHeight * kPageSearchScale),
                  QImage::Format_RGB32);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kPageSearchScale, kPageSearchScale);
    slices.draw(painter, top, kDocumentPageHeight);
    return bitmap;
}

// Text without a colour of its own is black on the white page.
QPalette paperPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    return palette;
}

} // namespace

std::optional<QByteArray> documentPDF(QTextDocument &document, LetterPDFWriter &pdf)
{
    qreal height = document.size().height();
    if (!std::isfinite(height) || height <= 0)
        height = kDocumentPageHeight;
    const DocumentSlicePainter slicePainter(document, paperPalette(), kDocumentPageWidth);
    const QList<PageSlice> slices = pageSlices(
        [&slicePainter](qreal top) { return searchBitmap(slicePainter, top); }, height, kDocumentPageHeight);

    for (const PageSlice &slice : slices) {
        QPainter *painter = pdf.beginPage();
        if (!painter)
            return std::nullopt;
        // The slice's top edge lands one inch below the page's.
        painter->save();
        painter->setClipRect(LetterPDFWriter::kContentRect);
        painter->translate(LetterPDFWriter::kContentRect.topLeft());
        slicePainter.draw(*painter, slice.top, slice.height);
        painter->restore();
    }
    return pdf.finish();
}

} // namespace ruvo
