#pragma once

#include "export/SystemPaper.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>

#include <optional>

namespace ruvo {

// An in-memory PDF of pages of one paper size measured in points (72 per
// inch) with the origin at the top left, for both exports. Text laid out for
// device() keeps point metrics on the page.
class PaperPDFWriter {
public:
    explicit PaperPDFWriter(const QPageSize &paper = systemPaperSize());
    PaperPDFWriter(const PaperPDFWriter &) = delete;
    PaperPDFWriter &operator=(const PaperPDFWriter &) = delete;

    QPaintDevice *device() { return &m_writer; }
    QRectF pageRect() const { return m_pageRect; }
    // Inside one-inch margins on every side.
    QRectF contentRect() const { return m_pageRect.adjusted(72, 72, -72, -72); }

    // Starts the next page, white all over; nothing when the PDF cannot be written.
    QPainter *beginPage();
    // The bytes of every page begun, or nothing when there were none or the
    // PDF could not be written.
    std::optional<QByteArray> finish();

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfWriter m_writer;
    QPainter m_painter;
    QRectF m_pageRect;
    int m_pageCount = 0;
    bool m_failed = false;
};

} // namespace ruvo
