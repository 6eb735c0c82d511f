#pragma once

#include "images/MarkdownImageProvider.h"
#include "images/PrefetchedImages.h"

namespace ruvo {

// Block images for the export's renderer: only what was fetched, never a load.
class PrefetchedImageProvider final : public MarkdownBlockImageProvider {
public:
    explicit PrefetchedImageProvider(PrefetchedImages images) : m_images(std::move(images)) {}
    std::optional<MarkdownImage> blockImage(const std::optional<QUrl> &url) const override;

private:
    PrefetchedImages m_images;
};

// Inline images for the export's renderer; one that was not fetched leaves its place empty.
class PrefetchedInlineImageProvider final : public MarkdownInlineImageProvider {
public:
    explicit PrefetchedInlineImageProvider(PrefetchedImages images) : m_images(std::move(images)) {}
    std::optional<MarkdownImage> inlineImage(const QUrl &url, const QString &label) const override;

private:
    PrefetchedImages m_images;
};

} // namespace ruvo
