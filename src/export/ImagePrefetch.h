#pragma once

#include "images/ImageSession.h"
#include "images/PrefetchedImages.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

namespace ruvo {

class AppState;
class ImageLoad;

// The fetch of every image of one document for a Markdown PDF export. It
// drives the document's progress counters and, after kSheetDelayMs, its
// progress sheet; the sheet's Cancel stops it at once.
// It is owned by the document: closing the window stops it silently.
class ImagePrefetch : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const PrefetchedImages &)>;
    static constexpr int kSheetDelayMs = 400;

    ImagePrefetch(AppState &state, const QList<QUrl> &urls, Completion completion, const ImageLoadLimits &limits);

private:
    void onLoaded(ImageLoad *load, const QUrl &url, const std::optional<MarkdownImage> &image);
    void cancel();
    void finish();

    AppState &m_state;
    Completion m_completion;
    PrefetchedImages m_result;
    QSet<ImageLoad *> m_pending;
    QTimer m_sheetDelay;
    bool m_finished = false;
};

// Fetches all images of the document's text at once, files and web images
// alike, and hands them over on the main thread: at once when the text has
// none (no counter changes, no sheet), otherwise when the last fetch ended or
// after a cancel, with the results taken in completion order.
void prefetchImagesForExport(AppState &state, ImagePrefetch::Completion completion, const ImageLoadLimits &limits = {});

} // namespace ruvo
