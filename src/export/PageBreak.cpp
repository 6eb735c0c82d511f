#include "export/PageBreak.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace ruvo {

namespace {

// The page as opaque 4-byte pixels over white. Opaque formats already are
// that: their rows compare alike and their white is all 0xff bytes.
QImage overWhite(const QImage &bitmap)
{
    if (bitmap.format() == QImage::Format_RGBX8888 || bitmap.format() == QImage::Format_RGB32)
        return bitmap;
    QImage canvas(bitmap.size(), QImage::Format_RGBX8888);
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::white);
    QImage source = bitmap;
    source.setDevicePixelRatio(1);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, source);
    return canvas;
}

bool allWhite(const QImage &image)
{
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (qsizetype x = 0; x < rowBytes; ++x) {
            if (row[x] != 0xff)
                return false;
        }
    }
    return true;
}

} // namespace

PageBreak findPageBreak(const QImage &bitmap, qreal pageHeight)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (w <= 0 || h < 2)
        return {false, pageHeight};
    const QImage page = overWhite(bitmap);
    if (page.isNull())
        return {false, pageHeight};

    const bool blank = allWhite(page);
    const int minimumRun = std::max(2, int(std::ceil(2.0 * h / pageHeight)));
    const int floorRow = int(0.2 * h);
    const size_t rowBytes = size_t(w) * 4;

    int cutRow = h;
    int bandBottom = h - 1;
    for (int m = h - 2; m + 1 > floorRow; --m) {
        if (std::memcmp(page.constScanLine(m + 1), page.constScanLine(m), rowBytes) != 0) {
            bandBottom = m;
        } else if (bandBottom - m + 1 >= minimumRun) {
            // A band reaching the bottom row keeps the whole page.
            cutRow = bandBottom == h - 1 ? h : bandBottom;
            break;
        }
    }
    return {blank, cutRow * pageHeight / h};
}

} // namespace ruvo
