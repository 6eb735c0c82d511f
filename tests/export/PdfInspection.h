#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace ruvo::test {

// A PDF as poppler's command-line tools read it.
struct PdfInfo {
    int pages = 0;
    QSizeF pageSize; // in points
};

struct PdfWord {
    QString text;
    QRectF box; // in points from the page's top left
    int page = 0; // from 1
};

PdfInfo pdfInfo(const QByteArray &pdf);
// The extractable text of the pages from `first` to `last` (1-based; 0: all).
QString pdfText(const QByteArray &pdf, int first = 0, int last = 0);
QList<PdfWord> pdfWords(const QByteArray &pdf);
// The pixel sizes of the images embedded in the PDF, page by page.
struct PdfImage {
    int page = 0;
    QSize pixels;
};
QList<PdfImage> pdfImages(const QByteArray &pdf);
// One page rasterised at `dpi`.
QImage pdfPageImage(const QByteArray &pdf, int page, int dpi);
// Every page rasterised at 2 pixels per point, in grey, `first` to `last` (1-based).
QList<QImage> pdfPageImages(const QByteArray &pdf, int first, int last);
// The page edges of a PDF with one-inch margins that run through text: where
// the next page's first row holds dark ink that the last drawn row of the
// page before does not continue, the rest of a cut line starts the page.
// One text per fault.
QStringList cutsThroughContent(const QByteArray &pdf);
// A link as poppler reads it: the linked text and where it leads. A jump
// within the PDF reads "in.html#" and the page number (from 1).
struct PdfLink {
    QString text;
    QString href;
};
QList<PdfLink> pdfLinks(const QByteArray &pdf);
// How often `needle` occurs in `text`.
int occurrences(const QString &text, const QString &needle);

} // namespace ruvo::test
