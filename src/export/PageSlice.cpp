#include "export/PageSlice.h"

#include "export/PageBreak.h"

namespace ruvo {

namespace {

// A page ends this far above the bottom of its band (which is at least 2
// points tall): a PDF reader draws glyphs unhinted, whose tops may reach a
// point higher than the hinted ones of the search bitmap, and they must not
// meet the page's edge.
constexpr qreal kCutClearance = 1;

} // namespace

QList<PageSlice> pageSlices(const PageRenderer &renderPage, qreal documentHeight, qreal pageHeight)
{
    // Room below the document's end, so its last line never starts a page of its own.
    const qreal limit = documentHeight + 16;
    QList<PageSlice> slices;
    qreal top = 0;
    for (;;) {
        std::optional<PageBreak> pageBreak;
        if (const std::optional<QImage> bitmap = renderPage(top))
            pageBreak = findPageBreak(*bitmap, pageHeight);
        // The bitmap is released here, before the next page is rendered.
        if (!slices.isEmpty() && top >= documentHeight && (!pageBreak || pageBreak->isBlank))
            break;
        const bool last = top + pageHeight >= limit;
        const bool band = pageBreak && pageBreak->cutHeight < pageHeight;
        const qreal height = last || !pageBreak ? pageHeight : pageBreak->cutHeight - (band ? kCutClearance : 0);
        slices.append({top, height});
        if (last)
            break;
        top += height;
    }
    return slices;
}

} // namespace ruvo
