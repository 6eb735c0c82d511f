#pragma once

#include "images/ImageSession.h"
#include "images/MarkdownImageProvider.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class QTimer;

namespace ruvo {

// One image being loaded, for an export or the preview. A file is read and decoded on a
// worker thread; any other URL is fetched through imageSession() and its body
// decoded on a worker thread, whatever the status code (an error page decodes
// to nothing). finished() is emitted once, on the main thread, unless the
// load was cancelled first.
class ImageLoad : public QObject {
    Q_OBJECT

public:
    ImageLoad(const QUrl &url, const ImageLoadLimits &limits, QObject *parent = nullptr);
    ~ImageLoad() override;

    const QUrl &url() const { return m_url; }
    // Aborts a network request or a file read at once. No finished() follows.
    void cancel();

signals:
    void finished(const QUrl &url, const std::optional<MarkdownImage> &image);

private:
    struct Delivery;

    void startFileRead();
    void startRequest();
    void onReplyFinished();
    // The result of work done on a worker thread reaches finish() on the main thread.
    void runOffThread(std::function<std::optional<MarkdownImage>()> work);
    void finish(const std::optional<MarkdownImage> &image);

    QUrl m_url;
    ImageLoadLimits m_limits;
    std::shared_ptr<Delivery> m_delivery;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_done = false;
};

// The image in a file, read and decoded within the limits; nothing when it
// is no regular file, cannot be read, holds no image or `cancelled` is
// raised while it is read. Safe on any thread.
std::optional<MarkdownImage> readImageFile(const QString &path, const ImageLoadLimits &limits = {},
                                           const std::atomic<bool> *cancelled = nullptr);

// Starts loading one image; the caller owns the result (or gives it a parent).
ImageLoad *loadImage(const QUrl &url, const ImageLoadLimits &limits = {}, QObject *parent = nullptr);

} // namespace ruvo
