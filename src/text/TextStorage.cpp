#include "text/TextStorage.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvo {

namespace {

// An edited chunk may grow to twice the target: chunks stay short enough for
// break offsets to fit in 16 bits.
constexpr qsizetype kLargestChunkSize = 32 * 1000;

struct Chunk {
    QString text;
    // Where each line break in the chunk ends, in order.
    std::vector<quint16> breakEnds;
};

using ChunkPointer = std::shared_ptr<const Chunk>;

const ChunkPointer &emptyChunk()
{
    static const ChunkPointer chunk = std::make_shared<const Chunk>();
    return chunk;
}

bool isBreakUnit(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x2029;
}

// Whether two units must stay in one chunk.
bool belongTogether(char16_t before, char16_t after)
{
    return (before == u'\r' && after == u'\n') || (QChar::isHighSurrogate(before) && QChar::isLowSurrogate(after));
}

// Cuts text that arrives in pieces into chunks, finding the line breaks as it
// goes. The chunk under construction lives in one reused buffer, so each unit
// is copied once more, into the chunk that keeps it. Text longer than `limit`
// is cut near `target`; what is left at the end makes one chunk.
class ChunkBuilder {
public:
    ChunkBuilder(qsizetype target, qsizetype limit)
        : m_target(target)
        , m_limit(limit)
    {
        m_pending.reserve(m_limit + m_target + 2);
    }

    void append(QStringView text)
    {
        while (!text.isEmpty()) {
            const qsizetype n = std::min(text.size(), m_target);
            m_pending.append(text.first(n));
            text = text.sliced(n);
            settle();
        }
    }

    // Decodes `bytes`, which end on a sequence boundary, straight into the
    // buffer; false when the decoder met bytes that are not UTF-8.
    bool appendDecoded(QStringDecoder &decoder, QByteArrayView bytes)
    {
        const qsizetype old = m_pending.size();
        m_pending.resize(old + bytes.size()); // a byte never makes more than one unit
        QChar *end = decoder.appendToBuffer(m_pending.data() + old, bytes);
        m_pending.truncate(end - m_pending.constData());
        if (decoder.hasError())
            return false;
        settle();
        return true;
    }

    std::vector<ChunkPointer> finish()
    {
        scan(true);
        if (!m_pending.isEmpty())
            emitChunk(m_pending.size());
        return std::move(m_chunks);
    }

private:
    void settle()
    {
        scan(false);
        while (m_pending.size() > m_limit)
            emitChunk(cutPoint());
    }

    // Records the breaks from m_scanned on. A "\r" at the very end waits for
    // the next unit unless this is the end of the text.
    void scan(bool final)
    {
        const auto *units = reinterpret_cast<const char16_t *>(m_pending.constData());
        const qsizetype size = m_pending.size();
        qsizetype i = m_scanned;
        while (i < size) {
#if defined(__SSE2__)
            const __m128i lf = _mm_set1_epi16(u'\n');
            const __m128i cr = _mm_set1_epi16(u'\r');
            const __m128i ps = _mm_set1_epi16(short(0x2029));
            while (i + 8 <= size) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
                const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)),
                                                 _mm_cmpeq_epi16(v, ps));
                const int mask = _mm_movemask_epi8(any);
                if (mask != 0) {
                    i += __builtin_ctz(unsigned(mask)) / 2;
                    break;
                }
                i += 8;
            }
#endif
            while (i < size && !isBreakUnit(units[i]))
                ++i;
            if (i == size)
                break;
            if (units[i] == u'\r') {
                if (i + 1 == size && !final)
                    break;
                if (i + 1 < size && units[i + 1] == u'\n')
                    ++i;
            }
            ++i;
            m_breakEnds.push_back(quint32(i));
        }
        m_scanned = i;
    }

    // Where to end the next chunk, the buffer being longer than the target:
    // after the last whole line that fits, else at the target.
    qsizetype cutPoint() const
    {
        const auto fitting = std::upper_bound(m_breakEnds.begin(), m_breakEnds.end(), quint32(m_target));
        if (fitting != m_breakEnds.begin())
            return *(fitting - 1);
        const QChar *units = m_pending.constData();
        qsizetype cut = m_target;
        if (belongTogether(units[cut - 1].unicode(), units[cut].unicode()))
            cut = cut > 1 ? cut - 1 : cut + 1;
        return cut;
    }

    void emitChunk(qsizetype cut)
    {
        auto chunk = std::make_shared<Chunk>();
        chunk->text = QString(m_pending.constData(), cut);
        const auto inChunk = std::upper_bound(m_breakEnds.begin(), m_breakEnds.end(), quint32(cut));
        chunk->breakEnds.assign(m_breakEnds.begin(), inChunk);
        m_breakEnds.erase(m_breakEnds.begin(), inChunk);
        for (quint32 &end : m_breakEnds)
            end -= quint32(cut);
        m_pending.remove(0, cut);
        m_scanned -= cut;
        m_chunks.push_back(std::move(chunk));
    }

    qsizetype m_target;
    qsizetype m_limit;
    QString m_pending;
    qsizetype m_scanned = 0;
    std::vector<quint32> m_breakEnds;
    std::vector<ChunkPointer> m_chunks;
};

// [position, position + length) cut to [0, size), as QString::mid does.
void clampRange(qsizetype size, qsizetype &position, qsizetype &length)
{
    const qsizetype end = length < 0 || position + length > size ? size : position + length;
    position = std::clamp<qsizetype>(position, 0, size);
    length = std::max<qsizetype>(0, end - position);
}

qsizetype clampedChunkSize(qsizetype chunkSize)
{
    return std::clamp<qsizetype>(chunkSize, 1, kLargestChunkSize);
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
            position += chunk->text.size();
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
        return chunks[size_t(chunk)]->text.at(position - starts[size_t(chunk)]);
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
    const qsizetype target = clampedChunkSize(chunkSize);
    // The decoder keeps no state between blocks, so each block ends on a
    // sequence boundary; a sequence cut short by the text's end is an error.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    ChunkBuilder builder(target, target);
    const qsizetype blockBytes = std::max<qsizetype>(target, 4);
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype to = std::min(bytes.size(), from + blockBytes);
        if (to < bytes.size()) {
            qsizetype back = to;
            while (back > to - 3 && (quint8(bytes[back]) & 0xC0) == 0x80)
                --back;
            if (back > from)
                to = back;
        }
        if (!builder.appendDecoded(decoder, bytes.sliced(from, to - from)))
            return std::nullopt;
        from = to;
    }
    return TextStorage(std::make_shared<const Data>(builder.finish(), target));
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
    const QString &text = m_data->chunks[size_t(chunk)]->text;
    const qsizetype breakLength = end >= 2 && text[end - 1] == u'\n' && text[end - 2] == u'\r' ? 2 : 1;
    return m_data->starts[size_t(chunk)] + end - breakLength;
}

qsizetype TextStorage::lineAt(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    const qsizetype chunk = m_data->chunkAt(position);
    const std::vector<quint16> &ends = m_data->chunks[size_t(chunk)]->breakEnds;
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
    const QString &firstText = m_data->chunks[size_t(first)]->text;
    const qsizetype offset = position - m_data->starts[size_t(first)];
    if (offset == 0 && length == firstText.size())
        return firstText; // shares the chunk's buffer
    if (offset + length <= firstText.size())
        return firstText.mid(offset, length);
    QString out;
    out.reserve(length);
    for (qsizetype chunk = first; out.size() < length; ++chunk) {
        const QStringView text = this->chunk(chunk);
        const qsizetype from = chunk == first ? offset : 0;
        out.append(text.sliced(from, std::min(text.size() - from, length - out.size())));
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
    const auto chunkText = [&data](qsizetype index) -> const QString & { return data.chunks[size_t(index)]->text; };

    // The chunks [first, last] are rebuilt with the edit applied.
    qsizetype first = data.chunkAt(position);
    qsizetype last = length > 0 ? data.chunkAt(end - 1) : first;
    const auto rebuiltSize = [&] { return data.starts[size_t(last) + 1] - data.starts[size_t(first)] - length + text.size(); };
    const auto firstUnit = [&]() -> char16_t {
        if (data.starts[size_t(first)] < position)
            return chunkText(first).front().unicode();
        if (!text.isEmpty())
            return text.front().unicode();
        return data.unitAt(end).unicode(); // the rebuilt text is not empty
    };
    const auto lastUnit = [&]() -> char16_t {
        if (end < data.starts[size_t(last) + 1])
            return chunkText(last).back().unicode();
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
        if (first > 0 && belongTogether(chunkText(first - 1).back().unicode(), firstUnit())) {
            --first;
            continue;
        }
        if (last + 1 < count && belongTogether(lastUnit(), chunkText(last + 1).front().unicode())) {
            ++last;
            continue;
        }
        break;
    }

    // A chunk grows to twice the target before it is cut in two, so typing
    // into one does not leave a trail of small chunks behind.
    ChunkBuilder builder(data.chunkSize, 2 * data.chunkSize);
    for (qsizetype index = first; index <= last; ++index) {
        const qsizetype start = data.starts[size_t(index)];
        const QStringView chunk = chunkText(index);
        if (start < position)
            builder.append(chunk.first(std::min(chunk.size(), position - start)));
    }
    builder.append(text);
    for (qsizetype index = first; index <= last; ++index) {
        const qsizetype start = data.starts[size_t(index)];
        const QStringView chunk = chunkText(index);
        if (start + chunk.size() > end)
            builder.append(chunk.sliced(std::max<qsizetype>(0, end - start)));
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
    return m_data->chunks[size_t(index)]->text;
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
        const QString &x = left[i]->text;
        const QString &y = right[j]->text;
        const qsizetype n = std::min(x.size() - leftOffset, y.size() - rightOffset);
        // Chunks an edit left alone are the very same on both sides.
        const bool shared = left[i] == right[j] && leftOffset == 0 && rightOffset == 0;
        if (!shared && std::memcmp(x.constData() + leftOffset, y.constData() + rightOffset, size_t(n) * sizeof(QChar)) != 0)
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
