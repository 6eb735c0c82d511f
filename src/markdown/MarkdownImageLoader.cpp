/*
 * Turns URLs into decoded images, reading files at once and web images in the background. A web
 * request passes from image to fetch and ends in finish, which moves its key out of m_pending and
 * records either the image or the failure. The fully encoded URL is the key in all the web tables,
 * so they have to be kept in step. Callers ask again after imageArrived to get the result.
 */
#include "markdown/MarkdownImageLoader.h"

#include "markdown/MarkdownImageHandler.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace ruvo {

namespace {

// Cache costs are in kilobytes of decoded pixels.
constexpr int kCacheKilobytes = 256 * 1024;

int costOf(const MarkdownImage &image)
{
    // A 2400 by 1600 image at 4 bytes a pixel costs 15000. The minimum of 1 makes tiny images
    // count towards the limit too.
    return qMax<int>(1, int(image.image.sizeInBytes() / 1024));
}

} // namespace

MarkdownImageLoader::MarkdownImageLoader(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_webImages(kCacheKilobytes)
    , m_fileImages(kCacheKilobytes)
{
    m_network->setTransferTimeout(kTransferTimeoutMs);
}

MarkdownImageLoader::~MarkdownImageLoader()
{
    for (QNetworkReply *reply : std::as_const(m_pending)) {
        // Disconnect before aborting: abort emits finished, and finish would then remove entries
        // from m_pending during this loop.
        reply->disconnect(this);
        reply->abort();
    }
}

MarkdownImageLoader &MarkdownImageLoader::shared()
{
    // Never deleted, so its destructor does not run at exit after the application object is gone.
    static auto *loader = new MarkdownImageLoader;
    return *loader;
}

std::optional<MarkdownImage> MarkdownImageLoader::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Set before reading so the full-size bitmap need not be kept: 4800 by 3000 decodes to 2400 by
    // 1500. The variable size keeps the original dimensions for the point size below.
    if (size.isValid() && size.width() > kMaxDecodedWidth)
        reader.setScaledSize(QSize(kMaxDecodedWidth, qMax(1, size.height() * kMaxDecodedWidth / size.width())));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (!size.isValid())
        size = image.size();
    // This bit is set for every quarter turn, mirrored or not. The reader reports the size before
    // turning, so 4000 by 3000 has to become 3000 by 4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // At 96 dpi a pixel is 0.75 points, so 800 pixels are shown 600 points wide.
    const qreal pointsPerPixel = 72.0 / MarkdownImageHandler::formatDpi();
    return MarkdownImage{image, QSizeF(size) * pointsPerPixel};
}

std::optional<MarkdownImage> MarkdownImageLoader::image(const QUrl &url)
{
    if (url.isLocalFile())
        return fileImage(url);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    const QString key = url.toString(QUrl::FullyEncoded);
    if (const MarkdownImage *cached = m_webImages.object(key))
        return *cached;
    // Layout and drawing ask repeatedly, so a key that is loading or has failed must not start
    // another request.
    if (!m_failed.contains(key) && !m_pending.contains(key))
        fetch(url, key);
    return std::nullopt;
}

std::optional<MarkdownImage> MarkdownImageLoader::fileImage(const QUrl &url)
{
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile())
        return std::nullopt;
    const QString key = info.absoluteFilePath();
    if (const FileEntry *entry = m_fileImages.object(key)) {
        // An entry that no longer matches falls through, and the insert below replaces it.
        if (entry->modified == info.lastModified() && entry->size == info.size())
            return entry->image;
    }
    QFile file(key);
    if (info.size() > kMaxResponseBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto image = decode(file.readAll());
    if (!image)
        return std::nullopt;
    m_fileImages.insert(key, new FileEntry{*image, info.lastModified(), info.size()}, costOf(*image));
    return image;
}

void MarkdownImageLoader::fetch(const QUrl &url, const QString &key)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_network->get(request);
    m_pending.insert(key, reply);
    // A body larger than any sane image is cut off rather than kept.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 when the server gives no length, so the received count is checked as
        // well. Aborting leads to finish, which records a failure.
        if (received > kMaxResponseBytes || total > kMaxResponseBytes)
            reply->abort();
    });
    // Limits the whole request, since a slow trickle keeps resetting the transfer timeout. With
    // the reply as context, the timer is dropped once the reply is deleted.
    QTimer::singleShot(kTotalTimeoutMs, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, url] { finish(reply, key, url); });
}

void MarkdownImageLoader::finish(QNetworkReply *reply, const QString &key, const QUrl &url)
{
    // Deletion is deferred because this runs inside the reply's own signal.
    reply->deleteLater();
    m_pending.remove(key);
    std::optional<MarkdownImage> image;
    if (reply->error() == QNetworkReply::NoError)
        image = decode(reply->readAll());
    if (image)
        m_webImages.insert(key, new MarkdownImage(*image), costOf(*image));
    else
        m_failed.insert(key);
    // Emitted last, so a slot that asks again at once finds the tables already updated.
    emit imageArrived(url);
}

} // namespace ruvo
