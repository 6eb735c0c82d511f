#include "text/TextStorage.h"

#include "text/ChunkBuilder.h"
#include "text/LineBreaks.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace ruvo {

namespace {

// The most units a chunk of `target` holds: an edited or joined chunk grows
// to twice its target before it is cut in two, and a cut with no line break
// to go by lands within one unit of the target.
constexpr qsizetype largestChunk(qsizetype target)
{
    return std::max(2 * target, target + 1);
}

// The largest target a text may ask for.
constexpr qsizetype kLargestChunkTarget = 32 * 1000;
// A chunk's line breaks are kept as 16-bit offsets into it.
static_assert(largestChunk(kLargestChunkTarget) <= std::numeric_limits<quint16>::max());
static_assert(TextStorage::defaultChunkSize <= kLargestChunkTarget);

const ChunkPointer &emptyChunk()
{
    static const ChunkPointer chunk = [] {
        auto empty = std::make_shared<TextChunk>();
        empty->isLatin1 = true;
        empty->latin1 = QLatin1StringView("");
        return ChunkPointer(std::move(empty));
    }();
    return chunk;
}

// [position, position + length) cut to [0, size), as QString::mid does.
void clampRange(qsizetype size, qsizetype &position, qsizetype &length)
{
    const qsizetype end = length < 0 || position + length > size ? size : position + length;
    position = std::clamp<qsizetype>(position, 0, size);
    length = std::max<qsizetype>(0, end - position);
}

qsizetype clampedChunkSize(qsizetype chunkSize)
{
    return std::clamp<qsizetype>(chunkSize, 1, kLargestChunkTarget);
}

// Latin-1 as UTF-8 at `out`, runs of ASCII copied as they are; returns the end.
char *latin1ToUtf8(QLatin1StringView text, char *out)
{
    const auto *in = reinterpret_cast<const uchar *>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        if (i + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            if (_mm_movemask_epi8(bytes) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
                out += 16;
                i += 16;
                continue;
            }
        }
#endif
        const uchar c = in[i++];
        if (c < 0x80) {
            *out++ = char(c);
        } else {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Whether `count` units of two chunks, from the offsets given, are the same.
bool equalUnits(const TextChunk &x, qsizetype xFrom, const TextChunk &y, qsizetype yFrom, qsizetype count)
{
    if (x.isLatin1 && y.isLatin1)
        return std::memcmp(x.latin1.data() + xFrom, y.latin1.data() + yFrom, size_t(count)) == 0;
    if (!x.isLatin1 && !y.isLatin1)
        return std::memcmp(x.text.data() + xFrom, y.text.data() + yFrom, size_t(count) * sizeof(QChar)) == 0;
    const TextChunk &narrow = x.isLatin1 ? x : y;
    const TextChunk &wide = x.isLatin1 ? y : x;
    return narrow.latin1.sliced(x.isLatin1 ? xFrom : yFrom, count) == wide.text.sliced(x.isLatin1 ? yFrom : xFrom, count);
}

} // namespace

struct TextStorage::Data {
    std::vector<ChunkPointer> chunks; // never empty; an empty chunk only in the empty text
    std::vector<qsizetype> starts; // where each chunk starts, then the size
    std::vector<qsizetype> breaksBefore; // line breaks before each chunk, then in all
    qsizetype chunkSize = defaultChunkSize;

    Data(std::vector<ChunkPointer> list, qsizetype target)
        : chunks(std::move(list))
        , chunkSize(target)
    {
        if (chunks.empty())
            chunks.push_back(emptyChunk());
        starts.reserve(chunks.size() + 1);
        breaksBefore.reserve(chunks.size() + 1);
        qsizetype position = 0;
        qsizetype breaks = 0;
        for (const ChunkPointer &chunk : chunks) {
            starts.push_back(position);
            breaksBefore.push_back(breaks);
            position += chunk->size();
            breaks += qsizetype(chunk->breakEnds.size());
        }
        starts.push_back(position);
        breaksBefore.push_back(breaks);
    }

    qsizetype size() const { return starts.back(); }

    qsizetype chunkAt(qsizetype position) const
    {
        const auto after = std::upper_bound(starts.begin(), starts.end() - 1, position);
        return std::max<qsizetype>(0, after - starts.begin() - 1);
    }

    // The chunk holding break number `index` and the break's end in it.
    std::pair<qsizetype, qsizetype> findBreak(qsizetype index) const
    {
        const auto after = std::upper_bound(breaksBefore.begin(), breaksBefore.end() - 1, index);
        const qsizetype chunk = after - breaksBefore.begin() - 1;
        return {chunk, chunks[size_t(chunk)]->breakEnds[size_t(index - breaksBefore[size_t(chunk)])]};
    }

    QChar unitAt(qsizetype position) const
    {
        const qsizetype chunk = chunkAt(position);
        return QChar(chunks[size_t(chunk)]->unit(position - starts[size_t(chunk)]));
    }
};

TextStorage::TextStorage()
{
    static const std::shared_ptr<const Data> empty = std::make_shared<const Data>(std::vector<ChunkPointer>(), defaultChunkSize);
    m_data = empty;
}

TextStorage::TextStorage(QStringView text, qsizetype chunkSize)
{
    const qsizetype target = clampedChunkSize(chunkSize);
    ChunkBuilder builder(target, target);
    builder.append(text);
    m_data = std::make_shared<const Data>(builder.finish(), target);
}

TextStorage::TextStorage(std::shared_ptr<const Data> data)
    : m_data(std::move(data))
{
}

std::optional<TextStorage> TextStorage::fromUtf8(QByteArrayView bytes, qsizetype chunkSize)
{
    Utf8Builder builder(bytes.size(), chunkSize);
    builder.append(bytes);
    return builder.finish();
}

namespace {

// The length of the sequence `lead` starts; 1 for a byte that starts none,
// which the decoder rejects.
int sequenceLength(quint8 lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    return 1;
}

// Where the last whole sequence in `bytes` ends: a sequence the end cuts
// short waits for the next block.
qsizetype wholeSequencesEnd(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 3; --i) {
        const auto byte = quint8(bytes[i]);
        if ((byte & 0xC0) != 0x80)
            return i + sequenceLength(byte) > bytes.size() ? i : bytes.size();
    }
    return bytes.size();
}

} // namespace

struct TextStorage::Utf8Builder::State {
    // The decoder keeps no state between calls, so each call gets whole
    // sequences; one cut short by the text's end is an error.
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    qsizetype chunkSize;
    ChunkBuilder builder;
    char carried[4] = {};
    int carriedCount = 0;
    bool failed = false;

    State(qint64 expectedBytes, qsizetype target)
        : chunkSize(target)
        , builder(target, target, ChunkBuilder::Memory::Arenas, expectedBytes)
    {
    }

    // Decodes whole sequences a chunk's worth at a time, so the units are
    // still in the cache when they are scanned for breaks.
    bool decode(QByteArrayView bytes)
    {
        const qsizetype step = std::max<qsizetype>(chunkSize, 4);
        while (bytes.size() > step) {
            const qsizetype cut = wholeSequencesEnd(bytes.first(step));
            const qsizetype length = cut > 0 ? cut : step; // no sequence is that long: not UTF-8
            if (!builder.appendDecoded(decoder, bytes.first(length)))
                return false;
            bytes = bytes.sliced(length);
        }
        return builder.appendDecoded(decoder, bytes);
    }
};

TextStorage::Utf8Builder::Utf8Builder(qint64 expectedBytes, qsizetype chunkSize)
    : d(std::make_unique<State>(expectedBytes, clampedChunkSize(chunkSize)))
{
}

TextStorage::Utf8Builder::~Utf8Builder() = default;

bool TextStorage::Utf8Builder::append(QByteArrayView bytes)
{
    State &state = *d;
    if (state.failed || bytes.isEmpty())
        return !state.failed;
    if (state.carriedCount > 0) {
        const int length = sequenceLength(quint8(state.carried[0]));
        const auto taken = int(std::min<qsizetype>(length - state.carriedCount, bytes.size()));
        std::memcpy(state.carried + state.carriedCount, bytes.data(), size_t(taken));
        state.carriedCount += taken;
        bytes = bytes.sliced(taken);
        if (state.carriedCount < length)
            return true;
        state.carriedCount = 0;
        if (!state.decode(QByteArrayView(state.carried, length))) {
            state.failed = true;
            return false;
        }
    }
    const qsizetype whole = wholeSequencesEnd(bytes);
    if (whole < bytes.size())
        std::memcpy(state.carried, bytes.data() + whole, size_t(bytes.size() - whole));
    state.carriedCount = int(bytes.size() - whole);
    state.failed = !state.decode(bytes.first(whole));
    return !state.failed;
}

std::optional<TextStorage> TextStorage::Utf8Builder::finish()
{
    // A sequence still waiting for its end never gets it.
    if (d->failed || d->carriedCount > 0)
        return std::nullopt;
    return TextStorage(std::make_shared<const Data>(d->builder.finish(), d->chunkSize));
}

TextStorage TextStorage::Utf8Builder::cutSoFar() const
{
    return TextStorage(std::make_shared<const Data>(d->builder.chunks(), d->chunkSize));
}

TextStorage TextStorage::joined(const TextStorage &front, const TextStorage &back)
{
    if (back.isEmpty())
        return front;
    if (front.isEmpty())
        return back;
    const Data &first = *front.m_data;
    const Data &second = *back.m_data;
    std::vector<ChunkPointer> chunks;
    chunks.reserve(first.chunks.size() + second.chunks.size());
    chunks.insert(chunks.end(), first.chunks.begin(), first.chunks.end());
    auto rest = second.chunks.begin();
    // A "\r\n" or a surrogate pair across the seam goes into one chunk, and
    // the "\r" stops being a break of its own.
    if (belongTogether(first.chunks.back()->back(), second.chunks.front()->front())) {
        ChunkBuilder builder(first.chunkSize, largestChunk(first.chunkSize));
        builder.append(*chunks.back(), 0, chunks.back()->size());
        builder.append(**rest, 0, (*rest)->size());
        chunks.pop_back();
        ++rest;
        std::vector<ChunkPointer> seam = builder.finish();
        chunks.insert(chunks.end(), std::make_move_iterator(seam.begin()), std::make_move_iterator(seam.end()));
    }
    chunks.insert(chunks.end(), rest, second.chunks.end());
    return TextStorage(std::make_shared<const Data>(std::move(chunks), first.chunkSize));
}

qsizetype TextStorage::size() const
{
    return m_data->size();
}

qsizetype TextStorage::lineCount() const
{
    return m_data->breaksBefore.back() + 1;
}

qsizetype TextStorage::lineStart(qsizetype line) const
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    if (line == 0)
        return 0;
    const auto [chunk, end] = m_data->findBreak(line - 1);
    return m_data->starts[size_t(chunk)] + end;
}

qsizetype TextStorage::lineEnd(qsizetype line) const
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    if (line == lineCount() - 1)
        return size();
    const auto [chunk, end] = m_data->findBreak(line);
    const TextChunk &text = *m_data->chunks[size_t(chunk)];
    const qsizetype breakLength = end >= 2 && isCrLf(text.unit(end - 2), text.unit(end - 1)) ? 2 : 1;
    return m_data->starts[size_t(chunk)] + end - breakLength;
}

qsizetype TextStorage::lineAt(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    const qsizetype chunk = m_data->chunkAt(position);
    const std::span<const quint16> ends = m_data->chunks[size_t(chunk)]->breakEnds;
    const qsizetype offset = position - m_data->starts[size_t(chunk)];
    const auto after = std::upper_bound(ends.begin(), ends.end(), offset,
                                        [](qsizetype value, quint16 end) { return value < qsizetype(end); });
    return m_data->breaksBefore[size_t(chunk)] + (after - ends.begin());
}

QString TextStorage::lineText(qsizetype line) const
{
    const qsizetype start = lineStart(line);
    return mid(start, lineEnd(line) - start);
}

QChar TextStorage::at(qsizetype position) const
{
    if (position < 0 || position >= size())
        return {};
    return m_data->unitAt(position);
}

QString TextStorage::mid(qsizetype position, qsizetype length) const
{
    clampRange(size(), position, length);
    const qsizetype first = m_data->chunkAt(position);
    const TextChunk &firstChunk = *m_data->chunks[size_t(first)];
    const qsizetype offset = position - m_data->starts[size_t(first)];
    // A chunk of its own shares its buffer; one in an arena is copied, as no
    // string may outlive the arena it points into.
    if (offset == 0 && length == firstChunk.size() && !firstChunk.owned.isNull())
        return firstChunk.owned;
    QString out;
    out.reserve(length);
    for (qsizetype chunk = first; out.size() < length; ++chunk) {
        const TextChunk &text = *m_data->chunks[size_t(chunk)];
        const qsizetype from = chunk == first ? offset : 0;
        text.appendTo(out, from, std::min(text.size() - from, length - out.size()));
    }
    return out;
}

QString TextStorage::toString() const
{
    return mid(0, size());
}

QByteArray TextStorage::toUtf8() const
{
    // Chunk by chunk as QString::toUtf8 would (it writes '?' for a lone
    // surrogate, which an encoder would not): no chunk ends inside a pair.
    QByteArray bytes(size() * 3, Qt::Uninitialized);
    char *end = bytes.data();
    for (const ChunkPointer &chunk : m_data->chunks) {
        if (chunk->isLatin1) {
            end = latin1ToUtf8(chunk->latin1, end);
            continue;
        }
        const QByteArray piece = chunk->text.toUtf8();
        std::memcpy(end, piece.constData(), size_t(piece.size()));
        end += piece.size();
    }
    bytes.truncate(end - bytes.constData());
    return bytes;
}

TextStorage TextStorage::replaced(qsizetype position, qsizetype length, QStringView text) const
{
    clampRange(size(), position, length);
    if (length == 0 && text.isEmpty())
        return *this;
    const Data &data = *m_data;
    const qsizetype end = position + length;
    const auto count = qsizetype(data.chunks.size());
    const auto chunkText = [&data](qsizetype index) -> const TextChunk & { return *data.chunks[size_t(index)]; };

    // The chunks [first, last] are rebuilt with the edit applied.
    qsizetype first = data.chunkAt(position);
    qsizetype last = length > 0 ? data.chunkAt(end - 1) : first;
    const auto rebuiltSize = [&] { return data.starts[size_t(last) + 1] - data.starts[size_t(first)] - length + text.size(); };
    const auto firstUnit = [&]() -> char16_t {
        if (data.starts[size_t(first)] < position)
            return chunkText(first).front();
        if (!text.isEmpty())
            return text.front().unicode();
        return data.unitAt(end).unicode(); // the rebuilt text is not empty
    };
    const auto lastUnit = [&]() -> char16_t {
        if (end < data.starts[size_t(last) + 1])
            return chunkText(last).back();
        if (!text.isEmpty())
            return text.back().unicode();
        return data.unitAt(position - 1).unicode();
    };
    // Take in neighbours while a "\r\n" or a surrogate pair would straddle the
    // seam, and one neighbour when the rebuilt text would make a small chunk.
    bool merged = false;
    for (;;) {
        if (rebuiltSize() == 0 || (!merged && rebuiltSize() < data.chunkSize / 2)) {
            merged = rebuiltSize() > 0;
            if (last + 1 < count) {
                ++last;
                continue;
            }
            if (first > 0) {
                --first;
                continue;
            }
            if (rebuiltSize() == 0)
                break;
        }
        if (first > 0 && belongTogether(chunkText(first - 1).back(), firstUnit())) {
            --first;
            continue;
        }
        if (last + 1 < count && belongTogether(lastUnit(), chunkText(last + 1).front())) {
            ++last;
            continue;
        }
        break;
    }

    // A chunk grows to twice the target before it is cut in two, so typing
    // into one does not leave a trail of small chunks behind.
    ChunkBuilder builder(data.chunkSize, largestChunk(data.chunkSize));
    for (qsizetype index = first; index <= last; ++index) {
        const qsizetype start = data.starts[size_t(index)];
        const TextChunk &chunk = chunkText(index);
        if (start < position)
            builder.append(chunk, 0, std::min(chunk.size(), position - start));
    }
    builder.append(text);
    for (qsizetype index = first; index <= last; ++index) {
        const qsizetype start = data.starts[size_t(index)];
        const TextChunk &chunk = chunkText(index);
        const qsizetype from = std::max<qsizetype>(0, end - start);
        if (start + chunk.size() > end)
            builder.append(chunk, from, chunk.size() - from);
    }
    std::vector<ChunkPointer> rebuilt = builder.finish();

    std::vector<ChunkPointer> chunks;
    chunks.reserve(data.chunks.size() + rebuilt.size());
    chunks.insert(chunks.end(), data.chunks.begin(), data.chunks.begin() + first);
    chunks.insert(chunks.end(), std::make_move_iterator(rebuilt.begin()), std::make_move_iterator(rebuilt.end()));
    chunks.insert(chunks.end(), data.chunks.begin() + last + 1, data.chunks.end());
    return TextStorage(std::make_shared<const Data>(std::move(chunks), data.chunkSize));
}

qsizetype TextStorage::chunkCount() const
{
    return qsizetype(m_data->chunks.size());
}

QStringView TextStorage::chunk(qsizetype index) const
{
    return m_data->chunks[size_t(index)]->utf16();
}

TextStorage::ChunkText TextStorage::chunkText(qsizetype index) const
{
    const TextChunk &chunk = *m_data->chunks[size_t(index)];
    return chunk.isLatin1 ? ChunkText{chunk.latin1, {}, true} : ChunkText{{}, chunk.text, false};
}

qsizetype TextStorage::chunkStart(qsizetype index) const
{
    return m_data->starts[size_t(index)];
}

qsizetype TextStorage::chunkAt(qsizetype position) const
{
    return m_data->chunkAt(std::clamp<qsizetype>(position, 0, size()));
}

bool operator==(const TextStorage &a, const TextStorage &b)
{
    if (a.m_data == b.m_data)
        return true;
    if (a.size() != b.size())
        return false;
    const auto &left = a.m_data->chunks;
    const auto &right = b.m_data->chunks;
    size_t i = 0;
    size_t j = 0;
    qsizetype leftOffset = 0;
    qsizetype rightOffset = 0;
    while (i < left.size() && j < right.size()) {
        const TextChunk &x = *left[i];
        const TextChunk &y = *right[j];
        const qsizetype n = std::min(x.size() - leftOffset, y.size() - rightOffset);
        // Chunks an edit left alone are the very same on both sides.
        const bool shared = left[i] == right[j] && leftOffset == 0 && rightOffset == 0;
        if (!shared && !equalUnits(x, leftOffset, y, rightOffset, n))
            return false;
        leftOffset += n;
        rightOffset += n;
        if (leftOffset == x.size()) {
            ++i;
            leftOffset = 0;
        }
        if (rightOffset == y.size()) {
            ++j;
            rightOffset = 0;
        }
    }
    return true;
}

} // namespace ruvo
