#include "images/PrefetchedImages.h"

#include "images/ImageURLs.h"

namespace ruvo {

std::optional<MarkdownImage> PrefetchedImages::find(const QUrl &url) const
{
    const auto found = images.constFind(imageKey(url));
    if (found == images.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace ruvo
