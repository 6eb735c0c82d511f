#include "images/PrefetchedImageProvider.h"

namespace ruvo {

std::optional<MarkdownImage> PrefetchedImageProvider::blockImage(const std::optional<QUrl> &url) const
{
    return url ? m_images.find(*url) : std::nullopt;
}

std::optional<MarkdownImage> PrefetchedInlineImageProvider::inlineImage(const QUrl &url, const QString &) const
{
    return m_images.find(url);
}

} // namespace ruvo
