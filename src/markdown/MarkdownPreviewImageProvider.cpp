#include "markdown/MarkdownPreviewImageProvider.h"

#include "images/MarkdownImageLoader.h"
#include "markdown/MarkdownImageHandler.h"

namespace ruvo {

namespace {

// The preview shows one image pixel per screen pixel rather than per point.
std::optional<MarkdownImage> onScreen(std::optional<MarkdownImage> image)
{
    if (image)
        image->pointSize *= 72.0 / MarkdownImageHandler::formatDpi();
    return image;
}

} // namespace

std::optional<MarkdownImage> MarkdownPreviewImageProvider::blockImage(const std::optional<QUrl> &url) const
{
    if (!url)
        return std::nullopt;
    return onScreen(m_loader.image(*url));
}

std::optional<MarkdownImage> MarkdownPreviewImageProvider::inlineImage(const QUrl &url, const QString &) const
{
    return onScreen(m_loader.image(url));
}

} // namespace ruvo
