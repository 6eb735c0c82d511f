// Image bytes of any kind through the decoder the preview and the export
// share: every format Qt reads here, truncated, mislabelled or with headers
// that lie. It must never crash, and what it returns must keep its limits.
#include "images/ImageDecoding.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plugins are found through an application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // A cap lower than the default, so inputs both below and above it occur.
    ImageLoadLimits limits;
    limits.maxBytes = 4096;
    limits.maxDecodedPixels = qint64(4) << 20;
    for (const ImageLoadLimits &each : {ImageLoadLimits{}, limits}) {
        const std::optional<MarkdownImage> image = decodeImage(bytes, each);
        if (!image)
            continue;
        if (image->image.isNull() || bytes.size() > each.maxBytes
            || qint64(image->image.width()) * image->image.height() > each.maxDecodedPixels
            || image->image.width() > kMaxImagePixelWidth || image->pointSize.isEmpty())
            abort();
    }
    return 0;
}
