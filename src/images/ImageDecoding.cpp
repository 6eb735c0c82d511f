#include "images/ImageDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ruvo {

namespace {

// The size a picture of `pixels` is kept at: wide ones shrink to the widest kept.
QSize keptSize(const QSize &pixels)
{
    if (pixels.width() <= kMaxImagePixelWidth)
        return pixels;
    return QSize(kMaxImagePixelWidth,
                 std::max(1, int(std::lround(double(pixels.height()) * kMaxImagePixelWidth / pixels.width()))));
}

} // namespace

bool drawsFaithfully(const QByteArray &bytes)
{
    static const QRegularExpression svg(QStringLiteral(R"(<\s*(?:[\w.-]+:)?svg[\s>/])"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unsupported(QStringLiteral(R"(<\s*(?:[\w.-]+:)?(?:mask|filter)[\s>/])"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(bytes);
    return !svg.match(text).hasMatch() || !unsupported.match(text).hasMatch();
}

std::optional<MarkdownImage> decodeImage(const QByteArray &bytes, const ImageLoadLimits &limits)
{
    if (bytes.isEmpty() || bytes.size() > limits.maxBytes || !drawsFaithfully(bytes))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // A header may promise less than the data holds (a GIF frame larger than
    // its screen), so the reader itself stops at the pixel limit's memory,
    // counted at the widest pixels it makes (16 bits a channel).
    constexpr qint64 megabyte = qint64(1) << 20;
    reader.setAllocationLimit(int(std::clamp<qint64>((limits.maxDecodedPixels * 8 + megabyte - 1) / megabyte, 1, INT_MAX)));
    const QSize header = reader.size();
    const bool sized = header.isValid() && header.width() > 0 && header.height() > 0;

    QSizeF pointSize;
    QSize kept;
    if (sized) {
        // An orientation that turns the picture by a quarter swaps its sides;
        // the reader scales before it turns.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize shown = turned ? header.transposed() : header;
        pointSize = QSizeF(shown);
        kept = keptSize(shown);
        if (qint64(kept.width()) * kept.height() > limits.maxDecodedPixels)
            return std::nullopt;
        const QSize scaled = turned ? kept.transposed() : kept;
        if (scaled != header)
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > limits.maxDecodedPixels)
        return std::nullopt;
    if (!sized) {
        // Without a usable header, the picture is shown as decoded.
        pointSize = QSizeF(image.size());
        kept = keptSize(image.size());
    }
    if (image.size() != kept)
        image = image.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return MarkdownImage{image, pointSize};
}

} // namespace ruvo
