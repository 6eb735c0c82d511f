#pragma once

#include "images/ImageSession.h"
#include "images/MarkdownImageProvider.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>

namespace ruvo {

class ImageLoad;

// Loads and keeps the preview's images: files are read when first asked
// for (and again when they change on disk), web images are fetched in the
// background while the caller gets nothing yet; imageArrived then tells
// the previews to lay themselves out again. The UI never waits on the
// network. Images are read, decoded and keyed as the export's are.
class MarkdownImageLoader : public QObject {
    Q_OBJECT

public:
    explicit MarkdownImageLoader(QObject *parent = nullptr);
    ~MarkdownImageLoader() override;

    static MarkdownImageLoader &shared();

    // The image when it is at hand; otherwise nothing, and a web image starts
    // loading unless it is already loading or has failed.
    std::optional<MarkdownImage> image(const QUrl &url);
    bool isLoading(const QUrl &url) const;

    // Web images that failed are tried again on the next request.
    void forgetFailures() { m_failed.clear(); }

signals:
    // A web image finished loading, successfully or not.
    void imageArrived(const QUrl &url);

private:
    struct FileEntry {
        std::optional<MarkdownImage> image;
        QDateTime modified;
        qint64 size = 0;
    };

    std::optional<MarkdownImage> fileImage(const QUrl &url, const QString &key);
    void fetch(const QUrl &url, const QString &key);

    ImageLoadLimits m_limits;
    QCache<QString, MarkdownImage> m_webImages;
    QCache<QString, FileEntry> m_fileImages;
    QSet<QString> m_failed;
    QHash<QString, ImageLoad *> m_pending;
};

} // namespace ruvo
