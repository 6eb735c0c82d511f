/*
 * Answers block and inline requests from one loader, so an image used both ways is loaded and
 * cached under one key.
 */
#include "markdown/MarkdownPreviewImageProvider.h"

#include "markdown/MarkdownImageLoader.h"

namespace ruvo {

std::optional<MarkdownImage> MarkdownPreviewImageProvider::blockImage(const std::optional<QUrl> &url) const
{
    if (!url)
        return std::nullopt;
    return m_loader.image(*url);
}

std::optional<MarkdownImage> MarkdownPreviewImageProvider::inlineImage(const QUrl &url, const QString &) const
{
    return m_loader.image(url);
}

} // namespace ruvo
