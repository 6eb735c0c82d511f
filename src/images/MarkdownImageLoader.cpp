#include "images/MarkdownImageLoader.h"

#include "images/ImageLoad.h"
#include "images/ImageURLs.h"

#include <QFileInfo>

namespace ruvo {

namespace {

// Cache costs are in kilobytes of decoded pixels.
constexpr int kCacheKilobytes = 256 * 1024;

int costOf(const MarkdownImage &image)
{
    return qMax<int>(1, int(image.image.sizeInBytes() / 1024));
}

} // namespace

MarkdownImageLoader::MarkdownImageLoader(QObject *parent)
    : QObject(parent)
    , m_webImages(kCacheKilobytes)
    , m_fileImages(kCacheKilobytes)
{
}

MarkdownImageLoader::~MarkdownImageLoader()
{
    for (ImageLoad *load : std::as_const(m_pending))
        load->cancel();
}

MarkdownImageLoader &MarkdownImageLoader::shared()
{
    static auto *loader = new MarkdownImageLoader;
    return *loader;
}

bool MarkdownImageLoader::isLoading(const QUrl &url) const
{
    return m_pending.contains(imageKey(url));
}

std::optional<MarkdownImage> MarkdownImageLoader::image(const QUrl &url)
{
    const QString key = imageKey(url);
    if (url.isLocalFile())
        return fileImage(url, key);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    if (const MarkdownImage *cached = m_webImages.object(key))
        return *cached;
    if (!m_failed.contains(key) && !m_pending.contains(key))
        fetch(url, key);
    return std::nullopt;
}

std::optional<MarkdownImage> MarkdownImageLoader::fileImage(const QUrl &url, const QString &key)
{
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile())
        return std::nullopt;
    if (const FileEntry *entry = m_fileImages.object(key)) {
        if (entry->modified == info.lastModified() && entry->size == info.size())
            return entry->image;
    }
    // A file that holds no image is remembered too: each layout asks again,
    // and reading it again up to the cap would cost as much each time.
    const auto image = readImageFile(info.absoluteFilePath(), m_limits);
    m_fileImages.insert(key, new FileEntry{image, info.lastModified(), info.size()}, image ? costOf(*image) : 1);
    return image;
}

void MarkdownImageLoader::fetch(const QUrl &url, const QString &key)
{
    ImageLoad *load = loadImage(url, m_limits, this);
    m_pending.insert(key, load);
    connect(load, &ImageLoad::finished, this, [this, load, key](const QUrl &url, const std::optional<MarkdownImage> &image) {
        m_pending.remove(key);
        load->deleteLater();
        if (image)
            m_webImages.insert(key, new MarkdownImage(*image), costOf(*image));
        else
            m_failed.insert(key);
        emit imageArrived(url);
    });
}

} // namespace ruvo
