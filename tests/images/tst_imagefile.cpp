#include "TestEnvironment.h"

#include "images/ImageLoad.h"
#include "images/MarkdownImageLoader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace ruvo;

namespace {

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Outcome {
    std::atomic<bool> done = false;
    std::optional<MarkdownImage> image;
};

// Reads on a thread of its own, so a read that never ends fails the test
// instead of hanging it; such a thread is left behind when the test ends.
std::shared_ptr<Outcome> readInBackground(const QString &path, const ImageLoadLimits &limits)
{
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, path, limits] {
        outcome->image = readImageFile(path, limits);
        outcome->done = true;
    }).detach();
    return outcome;
}

} // namespace

class TestImageFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyRegularFilesWithinTheCap_data();
    void onlyRegularFilesWithinTheCap();
    void previewSeesAFileBecomeAnImage();

private:
    QTemporaryDir m_dir;
};

void TestImageFile::initTestCase()
{
    QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("small.png")), pngBytes(12, 9)));
    QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("large.png")), pngBytes(600, 600) + QByteArray(300'000, '\0')));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath(QStringLiteral("zero.png"))));
}

void TestImageFile::onlyRegularFilesWithinTheCap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("pixels");

    QTest::newRow("image") << m_dir.filePath(QStringLiteral("small.png")) << QSize(12, 9);
    QTest::newRow("larger than the cap") << m_dir.filePath(QStringLiteral("large.png")) << QSize();
    // Reports size 0 and would be read for ever.
    QTest::newRow("kernel file without a size") << QStringLiteral("/proc/self/pagemap") << QSize();
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QSize();
    QTest::newRow("link to a device") << m_dir.filePath(QStringLiteral("zero.png")) << QSize();
    // With no writer, opening it would wait for ever.
    QTest::newRow("named pipe") << m_dir.filePath(QStringLiteral("pipe.png")) << QSize();
    QTest::newRow("folder") << m_dir.path() << QSize();
}

void TestImageFile::onlyRegularFilesWithinTheCap()
{
    QFETCH(QString, path);
    QFETCH(QSize, pixels);
    ImageLoadLimits limits;
    limits.maxBytes = 256 << 10;
    const std::shared_ptr<Outcome> outcome = readInBackground(path, limits);
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20'000);
    QCOMPARE(outcome->image.has_value(), pixels.isValid());
    if (outcome->image)
        QCOMPARE(outcome->image->image.size(), pixels);
}

void TestImageFile::previewSeesAFileBecomeAnImage()
{
    // A file that held no image is remembered as such only until it changes.
    const QString path = m_dir.filePath(QStringLiteral("changing.png"));
    QVERIFY(test::writeFile(path, "not yet an image"));
    MarkdownImageLoader loader;
    QVERIFY(!loader.image(QUrl::fromLocalFile(path)));
    QVERIFY(!loader.image(QUrl::fromLocalFile(QStringLiteral("/proc/self/pagemap"))));
    QVERIFY(!loader.image(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("pipe.png")))));

    QVERIFY(test::writeFile(path, pngBytes(5, 4)));
    const std::optional<MarkdownImage> image = loader.image(QUrl::fromLocalFile(path));
    QVERIFY(image);
    QCOMPARE(image->image.size(), QSize(5, 4));
}

QTEST_GUILESS_MAIN(TestImageFile)
#include "tst_imagefile.moc"
