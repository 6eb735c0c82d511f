#include "export/ImagePrefetch.h"

#include "document/AppState.h"
#include "images/ImageLoad.h"
#include "images/ImageURLs.h"

namespace ruvo {

void prefetchImagesForExport(AppState &state, ImagePrefetch::Completion completion, const ImageLoadLimits &limits)
{
    state.prefetchCancelled = false;
    const QList<QUrl> urls = extractImageURLs(state.text().toString(), state.documentDirectory());
    if (urls.isEmpty()) {
        completion(PrefetchedImages{});
        return;
    }
    new ImagePrefetch(state, urls, std::move(completion), limits);
}

ImagePrefetch::ImagePrefetch(AppState &state, const QList<QUrl> &urls, Completion completion,
                             const ImageLoadLimits &limits)
    : QObject(&state)
    , m_state(state)
    , m_completion(std::move(completion))
{
    state.setPrefetchTotal(int(urls.size()));
    state.setPrefetchCompleted(0);
    // A fetch that ends within the delay never shows the sheet.
    m_sheetDelay.setSingleShot(true);
    m_sheetDelay.setTimerType(Qt::PreciseTimer);
    connect(&m_sheetDelay, &QTimer::timeout, this, [this] { m_state.setPrefetchingImages(true); });
    m_sheetDelay.start(kSheetDelayMs);

    connect(&state, &AppState::prefetchCancelRequested, this, &ImagePrefetch::cancel);

    for (const QUrl &url : urls) {
        ImageLoad *load = loadImage(url, limits, this);
        m_pending.insert(load);
        connect(load, &ImageLoad::finished, this, [this, load](const QUrl &url, const std::optional<MarkdownImage> &image) {
            onLoaded(load, url, image);
        });
    }
}

void ImagePrefetch::onLoaded(ImageLoad *load, const QUrl &url, const std::optional<MarkdownImage> &image)
{
    m_pending.remove(load);
    load->deleteLater();
    if (image)
        m_result.images.insert(imageKey(url), *image);
    else
        m_result.failed.append(url);
    m_state.setPrefetchCompleted(m_state.prefetchCompleted() + 1);
    if (m_state.prefetchCancelled)
        cancel();
    else if (m_pending.isEmpty())
        finish();
}

// Reads and requests still under way are abandoned, not waited for.
void ImagePrefetch::cancel()
{
    if (m_finished)
        return;
    for (ImageLoad *pending : std::as_const(m_pending)) {
        pending->cancel();
        pending->deleteLater();
    }
    m_pending.clear();
    finish();
}

void ImagePrefetch::finish()
{
    m_finished = true;
    m_result.wasCancelled = m_state.prefetchCancelled;
    m_sheetDelay.stop();
    m_state.setPrefetchingImages(false);
    const Completion completion = std::move(m_completion);
    const PrefetchedImages result = std::move(m_result);
    deleteLater();
    completion(result);
}

} // namespace ruvo
