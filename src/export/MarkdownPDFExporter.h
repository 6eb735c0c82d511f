#pragma once

#include "images/ImageSession.h"
#include "images/PrefetchedImages.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace ruvo {

class AppState;

// The Markdown PDF export: the document rendered once at the width of the
// page's text column in light colours with the prefetched images, then cut
// into pages of the system's paper (documentPDF).
namespace MarkdownPDFExporter {

// The whole export of the document, started on the next turn of the event
// loop: fetch the images (with the progress sheet after a moment), render,
// ask where to save, then report the images that failed. A cancelled fetch,
// a closed window or a cancelled save panel ends it silently.
void exportMarkdownPDF(AppState &state, QWidget *window, const ImageLoadLimits &limits = {});

// The PDF of the Markdown text, with images only from `images`; nothing when
// no PDF could be made.
std::optional<QByteArray> renderPDF(const QString &markdown, const std::optional<QUrl> &baseURL,
                                    const PrefetchedImages &images);

} // namespace MarkdownPDFExporter

} // namespace ruvo
