#include "document/TextLoad.h"

#include "platform/FileReader.h"

#include <QMetaObject>

namespace ruvo {

namespace {

// Small enough to stay in the cache between reading and decoding.
constexpr qsizetype kReadBlockSize = 256 * 1024;
// From this size on, the two halves of a file are read at once.
constexpr qint64 kSplitFileSize = 4 * 1024 * 1024;
// How far past the middle a line break is looked for.
constexpr qsizetype kSplitSearchSize = 64 * 1024;
// How often a growing text goes to the main thread: each time the view,
// the ruler and the find bar's matches follow it.
constexpr auto kGrowthInterval = std::chrono::milliseconds(100);

const QString &notUtf8() {
    static const QString reason = QStringLiteral("The file is not valid UTF-8 text.");
    return reason;
}

// Where the second half of a large file starts: after the first "\n" past
// the middle, which cuts neither a sequence nor a "\r\n". None for a small
// file or one without a line break near its middle.
std::optional<qint64> secondHalfStart(const FileReader &file)
{
    if (file.sizeHint() < kSplitFileSize)
        return std::nullopt;
    const qint64 middle = file.sizeHint() / 2;
    QByteArray probe(kSplitSearchSize, Qt::Uninitialized);
    const qint64 read = file.readAt(middle, probe.data(), probe.size());
    const qsizetype lineEnd = read > 0 ? QByteArrayView(probe.constData(), read).indexOf('\n') : -1;
    if (lineEnd < 0)
        return std::nullopt;
    return middle + lineEnd + 1;
}

struct PartRead {
    std::optional<TextStorage> text; // none when the bytes are not UTF-8 or reading stopped
    std::optional<QString> failure;
};

// Reads [from, to) of the file into `builder`, or from `from` to its end for
// a negative `to`. Stops early once `stop` is set, and sets it on failure, so
// that the other half does not go on for nothing.
PartRead readPart(const FileReader &file, TextStorage::Utf8Builder &builder, qint64 from, qint64 to,
                  std::atomic<bool> &stop, const std::function<void()> &afterBlock = {})
{
    bool valid = true;
    PartRead part;
    part.failure = file.readBlocks(from, to, kReadBlockSize, [&](QByteArrayView block) {
        valid = builder.append(block);
        if (valid && afterBlock)
            afterBlock();
        return valid && !stop.load(std::memory_order_relaxed);
    });
    if (valid && !part.failure && !stop)
        part.text = builder.finish();
    if (!part.text)
        stop = true;
    return part;
}

PartRead readPart(const FileReader &file, qint64 from, qint64 to, std::atomic<bool> &stop)
{
    TextStorage::Utf8Builder builder((to >= 0 ? to : file.sizeHint()) - from);
    return readPart(file, builder, from, to, stop);
}

TextLoad::Result joinedParts(const PartRead &first, const std::optional<PartRead> &second)
{
    if (first.failure || (second && second->failure))
        return {std::nullopt, first.failure ? *first.failure : *second->failure};
    if (!first.text || (second && !second->text))
        return {std::nullopt, notUtf8()};
    if (second)
        return {TextStorage::joined(*first.text, *second->text), {}};
    return {first.text, {}};
}

// Reads the file from `from` into `builder` and, where `split` says the file
// is large, the second half at once on a thread of its own. The bytes are
// never held whole.
TextLoad::Result readHalves(const FileReader &file, TextStorage::Utf8Builder &builder, qint64 from,
                            std::optional<qint64> split, std::atomic<bool> &stop,
                            const std::function<void()> &afterBlock = {})
{
    std::optional<PartRead> second;
    std::jthread secondReader;
    if (split) {
        second.emplace();
        secondReader = std::jthread([&] { *second = readPart(file, *split, -1, stop); });
    }
    const PartRead first = readPart(file, builder, from, split ? *split : -1, stop, afterBlock);
    if (secondReader.joinable())
        secondReader.join();
    return joinedParts(first, second);
}

TextLoad::Result readWhole(const FileReader &file)
{
    std::atomic<bool> stop = false;
    const std::optional<qint64> split = secondHalfStart(file);
    TextStorage::Utf8Builder builder(split ? *split : file.sizeHint());
    return readHalves(file, builder, 0, split, stop);
}

} // namespace

TextLoad::Result TextLoad::read(const QUrl &url)
{
    const FileReader file(url);
    if (!file.isOpen())
        return {std::nullopt, file.error()};
    return readWhole(file);
}

TextLoad::Opening TextLoad::open(const QUrl &url)
{
    auto file = std::make_shared<const FileReader>(url);
    if (!file->isOpen())
        return {{std::nullopt, file->error()}, nullptr};
    if (file->sizeHint() < backgroundFileSize)
        return {readWhole(*file), nullptr};
    // Taken before any byte is read: a change while the rest is read shows
    // when the load ends.
    const std::optional<FileStamp> stamp = FileStamp::of(url);
    const std::optional<qint64> split = secondHalfStart(*file);
    auto builder = std::make_unique<TextStorage::Utf8Builder>(split ? *split : file->sizeHint());
    bool valid = true;
    const std::optional<QString> failure
        = file->readBlocks(0, kReadBlockSize, kReadBlockSize, [&](QByteArrayView block) {
              valid = builder->append(block);
              return valid;
          });
    if (failure)
        return {{std::nullopt, *failure}, nullptr};
    if (!valid)
        return {{std::nullopt, notUtf8()}, nullptr};

    std::unique_ptr<TextLoad> load(new TextLoad);
    load->m_stamp = stamp;
    TextStorage first = builder->cutSoFar();
    load->m_lastGrowth = std::chrono::steady_clock::now();
    load->m_worker = std::jthread([load = load.get(), file, builder = std::move(builder), split]() mutable {
        load->run(std::move(file), std::move(builder), kReadBlockSize, split);
    });
    return {{std::move(first), {}}, std::move(load)};
}

TextLoad::~TextLoad()
{
    m_abandoned = true;
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void TextLoad::run(std::shared_ptr<const FileReader> file, std::unique_ptr<TextStorage::Utf8Builder> builder,
                   qint64 from, std::optional<qint64> split)
{
    Result result = readHalves(*file, *builder, from, split, m_stop, [&] { afterBlock(*builder); });
    if (m_abandoned)
        return;
    QMetaObject::invokeMethod(this, [this, result = std::move(result)] {
        if (result.text)
            emit finished(*result.text);
        else
            emit failed(result.error);
    }, Qt::QueuedConnection);
}

void TextLoad::afterBlock(const TextStorage::Utf8Builder &builder)
{
    if (const int pause = blockPauseMilliseconds.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    const auto now = std::chrono::steady_clock::now();
    // One growth at a time: a busy main thread is not handed a queue of them.
    if (now - m_lastGrowth < kGrowthInterval || m_growthPending)
        return;
    m_lastGrowth = now;
    m_growthPending = true;
    QMetaObject::invokeMethod(this, [this, text = builder.cutSoFar()] {
        m_growthPending = false;
        emit grew(text);
    }, Qt::QueuedConnection);
}

} // namespace ruvo
