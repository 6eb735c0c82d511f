#include "export/DocumentPDF.h"

#include "export/DocumentSlicePainter.h"
#include "export/InternalLinks.h"
#include "export/PageSlice.h"
#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Draws the page starting at `top` into the one search bitmap all pages
// share, so no page pays for a fresh 5 MB allocation.
std::optional<QImage> searchBitmap(QImage &canvas, const DocumentSlicePainter &slices, qreal top, qreal pageHeight)
{
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kPageSearchScale, kPageSearchScale);
    slices.draw(painter, top, pageHeight, DocumentSlicePainter::Lines::WhereverTheyMeet);
    painter.end();
    // Rows through glyphs get alternating first pixels, so no band forms there.
    for (const auto &[inkTop, inkBottom] : slices.textInk(top, pageHeight)) {
        const int first = std::max(0, int(std::floor(inkTop * kPageSearchScale)));
        const int last = std::min(canvas.height(), int(std::ceil(inkBottom * kPageSearchScale)));
        for (int y = first; y < last; ++y)
            reinterpret_cast<QRgb *>(canvas.scanLine(y))[0] = y % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return canvas;
}

// Text without a colour of its own is black on the white page.
QPalette paperPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    return palette;
}

// The page and place of every name "#…" links may lead to.
QHash<QString, InternalLinkTarget> linkTargets(const QTextDocument &document, const QList<PageSlice> &slices,
                                               const QRectF &page, const QRectF &column)
{
    // The reader's view starts a little above the heading.
    constexpr qreal kAbove = 6;
    QHash<QString, InternalLinkTarget> targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QStringList names = anchorNames(block);
        if (names.isEmpty())
            continue;
        const qreal y = document.documentLayout()->blockBoundingRect(block).top();
        const auto slice = std::find_if(slices.cbegin(), slices.cend(),
                                        [y](const PageSlice &s) { return y < s.top + s.height; });
        if (slice == slices.cend())
            continue;
        const qreal top = column.top() + std::max(0.0, y - slice->top) - kAbove;
        const InternalLinkTarget target{int(slice - slices.cbegin()), QPointF(column.left(), page.height() - top)};
        for (const QString &name : names)
            targets.insert(name, target);
    }
    return targets;
}

} // namespace

std::optional<QByteArray> documentPDF(QTextDocument &document, PaperPDFWriter &pdf)
{
    // Every page is drawn twice (searched, then written); blocks keep their
    // shaped text so neither drawing shapes it again.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextLayout *layout = block.layout())
            layout->setCacheEnabled(true);
    }
    const QRectF column = pdf.contentRect();
    qreal height = document.size().height();
    if (!std::isfinite(height) || height <= 0)
        height = column.height();
    const DocumentSlicePainter slicePainter(document, paperPalette(), column.width());
    QImage canvas(int(column.width() * kPageSearchScale), int(column.height() * kPageSearchScale), QImage::Format_RGB32);
    const QList<PageSlice> slices = pageSlices(
        [&](qreal top) { return searchBitmap(canvas, slicePainter, top, column.height()); }, height, column.height());
    canvas = QImage();

    for (const PageSlice &slice : slices) {
        QPainter *painter = pdf.beginPage();
        if (!painter)
            return std::nullopt;
        // The slice's top edge lands one inch below the page's.
        painter->save();
        painter->setClipRect(column);
        painter->translate(column.topLeft());
        slicePainter.draw(*painter, slice.top, slice.height);
        painter->restore();
    }
    const std::optional<QByteArray> bytes = pdf.finish();
    if (!bytes)
        return std::nullopt;
    return withInternalLinks(*bytes, linkTargets(document, slices, pdf.pageRect(), column));
}

} // namespace ruvo
