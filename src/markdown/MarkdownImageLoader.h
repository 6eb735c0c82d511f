#pragma once

#include "images/MarkdownImageProvider.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace ruvo {

// Loads and keeps the preview's images: files are read when first asked
// for (and again when they change on disk), web images are fetched in the
// background while the caller gets nothing yet; imageArrived then tells
// the previews to lay themselves out again. The UI never waits on the network.
class MarkdownImageLoader : public QObject {
    Q_OBJECT

public:
    // Per-image limits, so one image cannot exhaust memory.
    static constexpr qint64 kMaxResponseBytes = 64 * 1024 * 1024;
    static constexpr int kMaxDecodedWidth = 2400;
    static constexpr int kTransferTimeoutMs = 15'000;
    static constexpr int kTotalTimeoutMs = 30'000;

    explicit MarkdownImageLoader(QObject *parent = nullptr);
    ~MarkdownImageLoader() override;

    static MarkdownImageLoader &shared();

    // The image when it is at hand; otherwise nothing, and a web image starts
    // loading unless it is already loading or has failed.
    std::optional<MarkdownImage> image(const QUrl &url);
    bool isLoading(const QUrl &url) const { return m_pending.contains(url.toString(QUrl::FullyEncoded)); }

    // Web images that failed are tried again on the next request.
    void forgetFailures() { m_failed.clear(); }

    // Decodes image bytes, shrinking very wide images while decoding; shown
    // one image pixel per screen pixel.
    static std::optional<MarkdownImage> decode(const QByteArray &bytes);

signals:
    // A web image finished loading, successfully or not.
    void imageArrived(const QUrl &url);

private:
    struct FileEntry {
        MarkdownImage image;
        QDateTime modified;
        qint64 size = 0;
    };

    std::optional<MarkdownImage> fileImage(const QUrl &url);
    void fetch(const QUrl &url, const QString &key);
    void finish(QNetworkReply *reply, const QString &key, const QUrl &url);

    QNetworkAccessManager *m_network;
    QCache<QString, MarkdownImage> m_webImages;
    QCache<QString, FileEntry> m_fileImages;
    QSet<QString> m_failed;
    QHash<QString, QNetworkReply *> m_pending;
};

} // namespace ruvo
