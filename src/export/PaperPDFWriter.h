#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>

#include <optional>

namespace ruvo {

// An in-memory PDF of US Letter pages measured in points (72 per inch) with
// the origin at the top left, for both exports. Text laid out for device()
// keeps point metrics on the page.
class LetterPDFWriter {
public:
    static constexpr QRectF kPageRect{0, 0, 612, 792};
    // One-inch margins on every side.
    static constexpr QRectF kContentRect{72, 72, 468, 648};

    LetterPDFWriter();
    LetterPDFWriter(const LetterPDFWriter &) = delete;
    LetterPDFWriter &operator=(const LetterPDFWriter &) = delete;

    QPaintDevice *device() { return &m_writer; }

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
    int m_pageCount = 0;
    bool m_failed = false;
};

} // namespace ruvo
