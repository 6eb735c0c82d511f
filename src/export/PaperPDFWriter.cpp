#include "export/PaperPDFWriter.h"

#include <QPageLayout>
#include <QPageSize>

namespace ruvo {

PaperPDFWriter::PaperPDFWriter(const QPageSize &paper)
    : m_buffer(&m_bytes)
    , m_writer(&m_buffer)
    , m_pageRect(QPointF(0, 0), paper.size(QPageSize::Point))
{
    // The writer's own defaults are A4, 10-point margins and 1200 dpi.
    m_writer.setPageSize(paper);
    m_writer.setPageOrientation(QPageLayout::Portrait);
    m_writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    m_writer.setResolution(72);
    m_writer.setCreator(QString());
}

QPainter *PaperPDFWriter::beginPage()
{
    if (m_failed)
        return nullptr;
    if (m_pageCount == 0) {
        if (!m_buffer.open(QIODevice::WriteOnly) || !m_painter.begin(&m_writer)) {
            m_failed = true;
            return nullptr;
        }
    } else if (!m_writer.newPage()) {
        m_failed = true;
        return nullptr;
    }
    ++m_pageCount;
    m_painter.resetTransform();
    m_painter.setClipping(false);
    m_painter.fillRect(m_pageRect, Qt::white);
    return &m_painter;
}

std::optional<QByteArray> PaperPDFWriter::finish()
{
    if (m_painter.isActive() && !m_painter.end())
        m_failed = true;
    if (m_failed || m_pageCount == 0)
        return std::nullopt;
    return m_bytes;
}

} // namespace ruvo
