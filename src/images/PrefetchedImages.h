#pragma once

#include "images/MarkdownImageProvider.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace ruvo {

// The images fetched for one Markdown PDF export. Lives only for that export.
struct PrefetchedImages {
    // Keyed by imageKey of their URL.
    QHash<QString, MarkdownImage> images;
    // URLs that produced no image, in the order their fetches finished.
    QList<QUrl> failed;
    bool wasCancelled = false;

    std::optional<MarkdownImage> find(const QUrl &url) const;
};

} // namespace ruvo
