#pragma once

#include "images/MarkdownImageProvider.h"

namespace ruvo {

class MarkdownImageLoader;

// The preview's images, block and inline alike, from the image loader: what
// has not arrived yet shows as missing until the next layout.
class MarkdownPreviewImageProvider : public MarkdownBlockImageProvider, public MarkdownInlineImageProvider {
public:
    explicit MarkdownPreviewImageProvider(MarkdownImageLoader &loader) : m_loader(loader) {}

    std::optional<MarkdownImage> blockImage(const std::optional<QUrl> &url) const override;
    std::optional<MarkdownImage> inlineImage(const QUrl &url, const QString &label) const override;

private:
    MarkdownImageLoader &m_loader;
};

} // namespace ruvo
