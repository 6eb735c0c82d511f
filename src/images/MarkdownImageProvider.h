#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

namespace ruvo {

// An image ready to be drawn. The bitmap may be stored smaller than it is
// shown (wide images are kept 1200 pixels wide), so the size it is shown at
// travels with it, in points (1/72 inch).
struct MarkdownImage {
    QImage image;
    QSizeF pointSize;

    // One point per pixel, whatever resolution the file declares.
    static MarkdownImage atPixelSize(const QImage &image)
    {
        return {image, QSizeF(image.size())};
    }
};

// Supplies the picture of an image that stands alone in its paragraph. The
// renderer asks while laying the document out and again while drawing it, so
// an answer may change between layouts (an image that arrived later). The
// renderer draws a block image at most as wide as its point size and never
// wider than the text column, keeping its aspect ratio; where the provider
// has nothing it draws MissingImagePlaceholder.
class MarkdownBlockImageProvider {
public:
    virtual ~MarkdownBlockImageProvider() = default;
    // url is the image source made absolute against the base URL; none when
    // it cannot be (a relative source without a base).
    virtual std::optional<MarkdownImage> blockImage(const std::optional<QUrl> &url) const = 0;
};

// Supplies the picture of an image inside a line of text; where the provider
// has nothing, the line shows the image's alternative text in its place.
class MarkdownInlineImageProvider {
public:
    virtual ~MarkdownInlineImageProvider() = default;
    // label is the image's alternative text.
    virtual std::optional<MarkdownImage> inlineImage(const QUrl &url, const QString &label) const = 0;
};

} // namespace ruvo
