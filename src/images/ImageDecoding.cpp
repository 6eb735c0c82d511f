#include "images/ImageDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

#include <cmath>

namespace ruvo {

namespace {

// Whatever Qt makes of bytes whose header gives no usable size. The
// reader's own allocation limit keeps this from exhausting memory.
std::optional<MarkdownImage> plainDecoding(const QByteArray &bytes, const ImageLoadLimits &limits)
{
    QImage image;
    if (!image.loadFromData(bytes) || qint64(image.width()) * image.height() > limits.maxDecodedPixels)
        return std::nullopt;
    return MarkdownImage::atPixelSize(image);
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
    const QSize pixels = reader.size();
    if (!pixels.isValid() || pixels.width() <= 0 || pixels.height() <= 0)
        return plainDecoding(bytes, limits);

    // An orientation that turns the picture by a quarter swaps its sides.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSizeF pointSize = turned ? QSizeF(pixels.height(), pixels.width()) : QSizeF(pixels);

    QSize decoded = pixels;
    if (pixels.width() > kMaxImagePixelWidth) {
        decoded = QSize(kMaxImagePixelWidth,
                        std::max(1, int(std::lround(double(pixels.height()) * kMaxImagePixelWidth / pixels.width()))));
        reader.setScaledSize(decoded);
    }
    if (qint64(decoded.width()) * decoded.height() > limits.maxDecodedPixels)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return MarkdownImage{image, pointSize};
}

} // namespace ruvo
