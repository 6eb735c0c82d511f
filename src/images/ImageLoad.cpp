#include "images/ImageLoad.h"

#include "images/ImageDecoding.h"
#include "platform/FileReader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace ruvo {

namespace {

// Small enough that a cancelled read stops soon.
constexpr qsizetype kReadBlockBytes = qsizetype(1) << 20;

// Reading and decoding are mostly CPU work; a pool of our own keeps them
// from queueing behind unrelated work in the global pool.
QThreadPool &decodePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

// An HTTP answer whose body counts as the response, error pages included,
// as opposed to a transport failure, time-out or abort.
bool bodyArrived(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return true;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

std::optional<MarkdownImage> readImageFile(const QString &path, const ImageLoadLimits &limits,
                                           const std::atomic<bool> *cancelled)
{
    // Only a regular file opens, and opening never waits (a named pipe); the
    // cap holds whatever size the file reports, as files the kernel makes up
    // as they are read report none.
    const FileReader reader(QUrl::fromLocalFile(path));
    if (!reader.isOpen() || reader.sizeHint() > limits.maxBytes)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(reader.sizeHint()));
    bool abandoned = false;
    const std::optional<QString> failure = reader.readBlocks(0, -1, kReadBlockBytes, [&](QByteArrayView block) {
        abandoned = bytes.size() + block.size() > limits.maxBytes || (cancelled && *cancelled);
        if (!abandoned)
            bytes.append(block);
        return !abandoned;
    });
    if (failure || abandoned)
        return std::nullopt;
    return decodeImage(bytes, limits);
}

// Carries a worker's result back to the main thread. The load may be gone by
// then; the QPointer is only read on the main thread.
struct ImageLoad::Delivery {
    QPointer<ImageLoad> load;
    std::atomic<bool> cancelled = false;
};

ImageLoad::ImageLoad(const QUrl &url, const ImageLoadLimits &limits, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_limits(limits)
    , m_delivery(std::make_shared<Delivery>())
{
    m_delivery->load = this;
    if (url.isLocalFile())
        startFileRead();
    else
        startRequest();
}

ImageLoad::~ImageLoad()
{
    cancel();
}

ImageLoad *loadImage(const QUrl &url, const ImageLoadLimits &limits, QObject *parent)
{
    return new ImageLoad(url, limits, parent);
}

void ImageLoad::cancel()
{
    m_done = true;
    m_delivery->cancelled = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ImageLoad::runOffThread(std::function<std::optional<MarkdownImage>()> work)
{
    decodePool().start([delivery = m_delivery, work = std::move(work)] {
        if (delivery->cancelled)
            return;
        std::optional<MarkdownImage> image = work();
        // The application object outlives every load but one quitting mid-read.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, [delivery, image = std::move(image)] {
                if (delivery->load && !delivery->cancelled)
                    delivery->load->finish(image);
            }, Qt::QueuedConnection);
        }
    });
}

void ImageLoad::startFileRead()
{
    runOffThread([path = m_url.toLocalFile(), limits = m_limits, delivery = m_delivery] {
        return readImageFile(path, limits, &delivery->cancelled);
    });
}

void ImageLoad::startRequest()
{
    QNetworkRequest request(m_url);
    request.setTransferTimeout(m_limits.transferTimeoutMs);
    m_reply = imageSession().get(request);
    auto *total = new QTimer(m_reply);
    total->setSingleShot(true);
    connect(total, &QTimer::timeout, m_reply, &QNetworkReply::abort);
    total->start(m_limits.totalTimeoutMs);

    const auto overCap = [this](qint64 bytes) {
        if (bytes <= m_limits.maxBytes)
            return false;
        m_tooLarge = true;
        m_reply->abort();
        return true;
    };
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this, overCap] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            overCap(length.toLongLong());
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this, overCap] {
        if (!overCap(m_body.size() + m_reply->bytesAvailable()))
            m_body += m_reply->readAll();
    });
    connect(m_reply, &QNetworkReply::finished, this, &ImageLoad::onReplyFinished);
}

void ImageLoad::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_done)
        return;
    if (m_tooLarge || !bodyArrived(*reply)) {
        finish(std::nullopt);
        return;
    }
    m_body += reply->readAll();
    runOffThread([bytes = std::exchange(m_body, QByteArray()), limits = m_limits] { return decodeImage(bytes, limits); });
}

void ImageLoad::finish(const std::optional<MarkdownImage> &image)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(m_url, image);
}

} // namespace ruvo
