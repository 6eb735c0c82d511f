#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include "document/AppState.h"
#include "export/ImagePrefetch.h"
#include "images/ImageDecoding.h"
#include "images/ImageLoad.h"
#include "images/ImageURLs.h"
#include "images/PrefetchedImageProvider.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

// Lets the limits be stored in a QVariant, which the columns of a test table need.
Q_DECLARE_METATYPE(ruvo::ImageLoadLimits)

using namespace ruvo;
using ruvo::test::LocalHttpServer;

namespace {

// The buffer writes straight into `bytes`. A format that Qt cannot write leaves them empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray imageBytes(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return encoded(image, format);
}

const QByteArray kNotFoundPage = "<html><body><h1>404 Not Found</h1></body></html>";

// An empty `image` after `finished` means the load failed; with `finished` still false it never
// reported at all.
struct LoadResult {
    bool finished = false;
    bool answeredOnTheSpot = false;
    std::optional<MarkdownImage> image;
};

// Runs one load to its end (or until the test's patience runs out).
LoadResult runLoad(const QUrl &url, const ImageLoadLimits &limits = {}, int timeoutMs = 10'000)
{
    LoadResult result;
    // Declared after `result`, so the load is destroyed first and its slot cannot write to a
    // result that is gone.
    std::unique_ptr<ImageLoad> load(loadImage(url, limits));
    QObject::connect(load.get(), &ImageLoad::finished, [&](const QUrl &, const std::optional<MarkdownImage> &image) {
        result.finished = true;
        result.image = image;
    });
    // Read before the event loop runs, so it is true only if the answer came without waiting.
    result.answeredOnTheSpot = result.finished;
    (void)QTest::qWaitFor([&] { return result.finished; }, timeoutMs);
    return result;
}

} // namespace

class TestImagePrefetch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decode_data();
    void decode();
    void load_data();
    void load();
    void cancelAbortsTheRequest();
    void endlessBodyStopsAtTheCap();
    void textWithoutImagesTouchesNothing();
    void fetchCollectsImagesAndFailures();
    void resultsArriveInCompletionOrder();
    void sheetOnlyAfterTheDelay();
    void cancelEndsTheFetchAtOnce();
    void closingTheWindowStopsTheFetch();
    void providersFindOnlyWhatWasFetched();

private:
    // Filled in initTestCase() and kept for all tests; the folder is removed with this object.
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

void TestImagePrefetch::initTestCase()
{
    QVERIFY(m_server.isListening());
    QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("small.png")), imageBytes(40, 30)));
    QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("notes.txt")), "not an image"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    m_server.route(QStringLiteral("/image.png"), {200, "image/png", imageBytes(64, 48)});
    // The status is not looked at: an image is an image, an error page is nothing.
    m_server.route(QStringLiteral("/image-with-404.png"), {404, "image/png", imageBytes(8, 8)});
    m_server.route(QStringLiteral("/hang.png"), {200, {}, {}, LocalHttpServer::Behaviour::NeverAnswer});
    m_server.route(QStringLiteral("/to-zero.png"), {302, "text/html", {}, {}, 0, "file:///dev/zero"});
    m_server.route(QStringLiteral("/to-file.png"),
                   {302, "text/html", {}, {}, 0, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("small.png"))).toEncoded()});
    m_server.route(QStringLiteral("/to-image.png"), {302, "text/html", {}, {}, 0, m_server.url(QStringLiteral("/image.png")).toEncoded()});
    m_server.route(QStringLiteral("/endless.png"), {200, {}, {}, LocalHttpServer::Behaviour::EndlessBody});
}

void TestImagePrefetch::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ImageLoadLimits>("limits");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("points");

    // One point per pixel, whatever resolution the file declares.
    QImage dense(40, 30, QImage::Format_RGB32);
    dense.fill(Qt::red);
    dense.setDotsPerMeterX(11811); // 300 dpi
    dense.setDotsPerMeterY(11811);
    QTest::newRow("300 dpi PNG") << encoded(dense, "PNG") << ImageLoadLimits{} << QSize(40, 30) << QSizeF(40, 30);
    QTest::newRow("1200 wide kept") << imageBytes(1200, 10) << ImageLoadLimits{} << QSize(1200, 10) << QSizeF(1200, 10);
    // Wide photographs are decoded 1200 pixels wide and keep their size in points.
    QTest::newRow("4000 x 3000 PNG") << imageBytes(4000, 3000) << ImageLoadLimits{} << QSize(1200, 900)
                                     << QSizeF(4000, 3000);
    QTest::newRow("2400 x 100 JPEG") << imageBytes(2400, 100, "JPEG") << ImageLoadLimits{} << QSize(1200, 50)
                                     << QSizeF(2400, 100);
    QTest::newRow("error page") << kNotFoundPage << ImageLoadLimits{} << QSize() << QSizeF();
    QTest::newRow("no bytes") << QByteArray() << ImageLoadLimits{} << QSize() << QSizeF();
    // Drawn without its mask a logo would be a wrong picture: the placeholder shows instead.
    QTest::newRow("SVG with a mask") << QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                   "width=\"8\" height=\"8\"><mask id=\"m\"><rect width=\"4\" height=\"8\" "
                                                   "fill=\"#fff\"/></mask><rect width=\"8\" height=\"8\" mask=\"url(#m)\"/></svg>")
                                     << ImageLoadLimits{} << QSize() << QSizeF();
    ImageLoadLimits fewBytes;
    fewBytes.maxBytes = 100;
    QTest::newRow("more bytes than allowed") << imageBytes(400, 300, "BMP") << fewBytes << QSize() << QSizeF();
    // The pixel limit applies to what would be decoded, after shrinking.
    ImageLoadLimits fewPixels;
    fewPixels.maxDecodedPixels = 1200 * 900 - 1;
    QTest::newRow("more pixels than allowed") << imageBytes(4000, 3000) << fewPixels << QSize() << QSizeF();
    fewPixels.maxDecodedPixels = 1200 * 900;
    QTest::newRow("pixels just allowed") << imageBytes(4000, 3000) << fewPixels << QSize(1200, 900)
                                         << QSizeF(4000, 3000);
}

void TestImagePrefetch::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ImageLoadLimits, limits);
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, points);
    const std::optional<MarkdownImage> image = decodeImage(bytes, limits);
    // Both ways are checked: an image where none is expected fails as well as a missing one.
    QCOMPARE(image.has_value(), pixels.isValid());
    if (image) {
        QCOMPARE(image->image.size(), pixels);
        QCOMPARE(image->pointSize, points);
    }
}

void TestImagePrefetch::load_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QSize>("pixels");

    QTest::newRow("file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("small.png"))) << QSize(40, 30);
    QTest::newRow("missing file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.png"))) << QSize();
    QTest::newRow("file that is no image") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("notes.txt"))) << QSize();
    QTest::newRow("device") << QUrl::fromLocalFile(QStringLiteral("/dev/zero")) << QSize();
    QTest::newRow("kernel file without a size") << QUrl::fromLocalFile(QStringLiteral("/proc/self/pagemap")) << QSize();
    QTest::newRow("named pipe") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("pipe.png"))) << QSize();
    QTest::newRow("web image") << m_server.url(QStringLiteral("/image.png")) << QSize(64, 48);
    QTest::newRow("404 page") << m_server.url(QStringLiteral("/missing.png")) << QSize();
    QTest::newRow("image sent with 404") << m_server.url(QStringLiteral("/image-with-404.png")) << QSize(8, 8);
    // Redirects lead only to other web addresses, never to a file.
    QTest::newRow("redirect to a device") << m_server.url(QStringLiteral("/to-zero.png")) << QSize();
    QTest::newRow("redirect to a file") << m_server.url(QStringLiteral("/to-file.png")) << QSize();
    QTest::newRow("redirect to a web image") << m_server.url(QStringLiteral("/to-image.png")) << QSize(64, 48);
    QTest::newRow("nobody listening") << QUrl(QStringLiteral("http://127.0.0.1:1/x.png")) << QSize();
}

void TestImagePrefetch::load()
{
    QFETCH(QUrl, url);
    QFETCH(QSize, pixels);
    const LoadResult result = runLoad(url);
    // Even a file is read off the main thread: the caller never waits for a load.
    QVERIFY(!result.answeredOnTheSpot);
    QVERIFY(result.finished);
    // A failed load still reports `finished`, only without an image.
    QCOMPARE(result.image.has_value(), pixels.isValid());
    if (result.image)
        QCOMPARE(result.image->image.size(), pixels);
}

void TestImagePrefetch::cancelAbortsTheRequest()
{
    // A request that never gets an answer ends with its time-out ...
    ImageLoadLimits quick;
    // Far below the ten seconds that runLoad() waits, so `finished` shows that the load itself
    // gave up.
    quick.transferTimeoutMs = 300;
    const LoadResult timedOut = runLoad(m_server.url(QStringLiteral("/hang.png")), quick);
    QVERIFY(timedOut.finished);
    QVERIFY(!timedOut.image);

    // ... or when cancelled, at once, closing its connection.
    const int before = m_server.requestCount(QStringLiteral("/hang.png"));
    std::unique_ptr<ImageLoad> load(loadImage(m_server.url(QStringLiteral("/hang.png"))));
    QSignalSpy finished(load.get(), &ImageLoad::finished);
    // The timed-out load above has already asked for this path, hence `before`. Waiting for the
    // request makes sure that cancel() meets one under way and not one still unsent.
    QTRY_COMPARE(m_server.requestCount(QStringLiteral("/hang.png")), before + 1);
    QTRY_COMPARE(m_server.openConnections(), 1);
    load->cancel();
    QTRY_COMPARE(m_server.openConnections(), 0);
    // Leaves time for a late signal: a cancelled load must not report `finished` at all.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
}

void TestImagePrefetch::endlessBodyStopsAtTheCap()
{
    ImageLoadLimits capped;
    // 1 << 20 is 1,048,576 bytes, which a body without end is bound to pass.
    capped.maxBytes = 1 << 20;
    const LoadResult result = runLoad(m_server.url(QStringLiteral("/endless.png")), capped);
    QVERIFY(result.finished);
    QVERIFY(!result.image);
    QTRY_COMPARE(m_server.openConnections(), 0);
    // Data already in socket buffers may go beyond the cap, so the server is allowed 64 times as
    // much; an unlimited read would go on past that.
    QVERIFY(m_server.endlessBytesSent() < 64 << 20);
}

void TestImagePrefetch::textWithoutImagesTouchesNothing()
{
    AppState state;
    // The link names a .png file but is no image, so there is nothing to fetch.
    state.setText(QStringLiteral("# Title\n\nNo pictures, only [a link](x.png)."));
    // Values left as if by an earlier fetch: the total has to stay at 7, while the cancel flag is
    // cleared even though nothing is fetched.
    state.setPrefetchTotal(7);
    state.prefetchCancelled = true;
    QSignalSpy changed(&state, &AppState::changed);
    std::optional<PrefetchedImages> result;
    prefetchImagesForExport(state, [&](const PrefetchedImages &images) { result = images; });
    // Answered at once, before any event is processed.
    QVERIFY(result);
    QVERIFY(result->images.isEmpty() && result->failed.isEmpty() && !result->wasCancelled);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(state.prefetchTotal(), 7);
    QVERIFY(!state.prefetchCancelled);
}

void TestImagePrefetch::fetchCollectsImagesAndFailures()
{
    AppState state;
    // Four references but three images: small.png and ./small.png resolve to the same file beside
    // the document.
    state.loadDocument(QStringLiteral("![a](small.png)\n![b](./small.png)\n![c](%1)\n![d](%2)\n")
                           .arg(m_server.url(QStringLiteral("/image.png")).toString(),
                                m_server.url(QStringLiteral("/missing.png")).toString()),
                       QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.md"))));
    QSignalSpy sheet(&state, &AppState::prefetchingImagesChanged);
    QSignalSpy completed(&state, &AppState::prefetchCompletedChanged);
    std::optional<PrefetchedImages> result;
    prefetchImagesForExport(state, [&](const PrefetchedImages &images) { result = images; });
    // The total is set before the call returns, ahead of any result.
    QCOMPARE(state.prefetchTotal(), 3);
    QTRY_VERIFY(result);

    QCOMPARE(result->images.size(), 2);
    QVERIFY(result->find(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("small.png")))));
    QVERIFY(result->find(m_server.url(QStringLiteral("/image.png"))));
    QCOMPARE(result->failed, QList<QUrl>{m_server.url(QStringLiteral("/missing.png"))});
    QVERIFY(!result->wasCancelled);
    // One step per image, from 0, and the sheet never shown (only closed).
    QCOMPARE(completed.count(), 4);
    // The four signals are 0, 1, 2 and 3: the failed image counts as done like the others.
    QCOMPARE(state.prefetchCompleted(), 3);
    // The single signal carries false, from the end of the fetch. A sheet that had been shown
    // would have sent true first.
    QCOMPARE(sheet.count(), 1);
    QCOMPARE(sheet.first().first().toBool(), false);
}

void TestImagePrefetch::resultsArriveInCompletionOrder()
{
    // The answer is held back 600 ms, so the image named first in the text finishes last.
    m_server.route(QStringLiteral("/slow-missing.png"), {404, "text/html", kNotFoundPage, {}, 600});
    AppState state;
    const QUrl slow = m_server.url(QStringLiteral("/slow-missing.png"));
    const QUrl fast = m_server.url(QStringLiteral("/fast-missing.png"));
    state.setText(QStringLiteral("![](%1) ![](%2)").arg(slow.toString(), fast.toString()));
    std::optional<PrefetchedImages> result;
    prefetchImagesForExport(state, [&](const PrefetchedImages &images) { result = images; });
    QTRY_VERIFY(result);
    // The failures are listed as they came in, not in the order of the text.
    QCOMPARE(result->failed, (QList<QUrl>{fast, slow}));
}

void TestImagePrefetch::sheetOnlyAfterTheDelay()
{
    // The answer takes 1200 ms, long enough for the sheet's delay to pass while the fetch is still
    // running.
    m_server.route(QStringLiteral("/slow.png"), {200, "image/png", imageBytes(10, 10), {}, 1200});
    AppState state;
    state.setText(QStringLiteral("![](%1)").arg(m_server.url(QStringLiteral("/slow.png")).toString()));
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    connect(&state, &AppState::prefetchingImagesChanged, this, [&](bool on) {
        // Keeps only the first showing; -1 stands for a sheet not shown yet.
        if (on && shownAfter < 0)
            shownAfter = clock.elapsed();
    });
    std::optional<PrefetchedImages> result;
    clock.start();
    prefetchImagesForExport(state, [&](const PrefetchedImages &images) { result = images; });
    QTRY_VERIFY_WITH_TIMEOUT(result, 10'000);
    // If the sheet never appeared, the value is still -1 and fails this check too.
    QVERIFY2(shownAfter >= ImagePrefetch::kSheetDelayMs, qPrintable(QString::number(shownAfter)));
    QVERIFY(!state.isPrefetchingImages());
    QCOMPARE(result->images.size(), 1);
}

void TestImagePrefetch::cancelEndsTheFetchAtOnce()
{
    // Three quick images, then six that never come and a named pipe nobody writes to.
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        lines.append(QStringLiteral("![](%1)").arg(m_server.url(QStringLiteral("/image.png?%1").arg(i)).toString()));
    for (int i = 0; i < 6; ++i)
        lines.append(QStringLiteral("![](%1)").arg(m_server.url(QStringLiteral("/hang.png?%1").arg(i)).toString()));
    lines.append(QStringLiteral("![](%1)").arg(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("pipe.png"))).toString()));
    for (int i = 0; i < 3; ++i)
        m_server.route(QStringLiteral("/image.png?%1").arg(i), {200, "image/png", imageBytes(4, 4)});
    for (int i = 0; i < 6; ++i)
        m_server.route(QStringLiteral("/hang.png?%1").arg(i), {200, {}, {}, LocalHttpServer::Behaviour::NeverAnswer});

    AppState state;
    state.setText(lines.join(QLatin1Char('\n')));
    std::optional<PrefetchedImages> result;
    prefetchImagesForExport(state, [&](const PrefetchedImages &images) { result = images; });
    QCOMPARE(state.prefetchTotal(), 10);
    // The pipe is refused at once; the quick images arrive.
    QTRY_COMPARE_WITH_TIMEOUT(state.prefetchCompleted(), 4, 10'000);
    QTRY_COMPARE(m_server.openConnections(), 6);
    QVERIFY(!result);

    // Cancel, as the sheet's button does, ends it there and then.
    state.cancelPrefetch();
    QVERIFY(result);
    QVERIFY(result->wasCancelled);
    QCOMPARE(result->images.size(), 3);
    QCOMPARE(result->failed.size(), 1);
    QVERIFY(!state.isPrefetchingImages());
    QTRY_COMPARE(m_server.openConnections(), 0);
}

void TestImagePrefetch::closingTheWindowStopsTheFetch()
{
    const QString hang = QStringLiteral("/hang.png?closing");
    // A query of its own keeps this count at 0 until the fetch below, whatever /hang.png was asked
    // before.
    m_server.route(hang, {200, {}, {}, LocalHttpServer::Behaviour::NeverAnswer});
    auto state = std::make_unique<AppState>();
    state->setText(QStringLiteral("![](%1) ![](%2)")
                       .arg(m_server.url(hang).toString(),
                            QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("small.png"))).toString()));
    bool completed = false;
    prefetchImagesForExport(*state, [&](const PrefetchedImages &) { completed = true; });
    // Waits until the request has reached the server, so the state is destroyed in the middle of
    // the fetch.
    QTRY_COMPARE(m_server.requestCount(hang), 1);
    // Destroying the state has to end the fetch: the open request is closed and the callback is
    // not called.
    state.reset();
    // The file read still delivers to the main thread; nobody is left to take it.
    QTRY_COMPARE(m_server.openConnections(), 0);
    // Gives the file's result time to arrive, so that a late call of the callback would show.
    QTest::qWait(100);
    QVERIFY(!completed);
}

void TestImagePrefetch::providersFindOnlyWhatWasFetched()
{
    PrefetchedImages images;
    const QUrl stored(QStringLiteral("file:///docs/img.png"));
    // The picture has 30 x 20 pixels but is stored with 300 x 200 points, so the check below shows
    // that the stored size is passed on, not one worked out from the pixels.
    images.images.insert(imageKey(stored), MarkdownImage{QImage(30, 20, QImage::Format_RGB32), QSizeF(300, 200)});
    const PrefetchedImageProvider block(images);
    const PrefetchedInlineImageProvider inlineProvider(images);

    // Written with "/./", the address still finds the entry, because keys are compared and not the
    // URLs as typed.
    const std::optional<MarkdownImage> found = block.blockImage(QUrl(QStringLiteral("file:///docs/./img.png")));
    QVERIFY(found);
    QCOMPARE(found->pointSize, QSizeF(300, 200));
    // An image without a URL gives no picture and does not fail.
    QVERIFY(!block.blockImage(std::nullopt));
    QVERIFY(!block.blockImage(QUrl(QStringLiteral("file:///docs/other.png"))));
    QVERIFY(inlineProvider.inlineImage(stored, QStringLiteral("alt")));
    // The file name is the same but the address differs, so the whole URL decides and not its last
    // part.
    QVERIFY(!inlineProvider.inlineImage(QUrl(QStringLiteral("https://e.com/img.png")), QStringLiteral("alt")));
}

QTEST_MAIN(TestImagePrefetch)
#include "tst_imageprefetch.moc"
