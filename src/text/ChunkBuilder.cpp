#include "text/ChunkBuilder.h"

#include "text/LineBreaks.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvo {

namespace {

// Arenas are cut at this many bytes, so that the memory of a text edited all
// over goes back piece by piece.
constexpr qint64 kArenaBytes = 32 * 1024 * 1024;
// The least an arena holds past what was expected: the file grew.
constexpr qint64 kSmallestExtraArena = 128 * 1024;

// Writes the units one byte each to `out` while they fit in a byte; false,
// with `out` partly written, at the first that does not.
bool narrowIfLatin1(const char16_t *units, qsizetype count, char *out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF00));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 32 <= count; i += 32) {
        const auto *p = reinterpret_cast<const __m128i *>(units + i);
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i c = _mm_loadu_si128(p + 2);
        const __m128i d = _mm_loadu_si128(p + 3);
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, high), zero)) != 0xFFFF)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 16), _mm_packus_epi16(c, d));
    }
#endif
    for (; i < count; ++i) {
        if (units[i] > 0xFF)
            return false;
        out[i] = char(units[i]);
    }
    return true;
}

} // namespace

void TextChunk::appendTo(QString &out, qsizetype from, qsizetype length) const
{
    if (isLatin1)
        out.append(latin1.sliced(from, length));
    else
        out.append(text.sliced(from, length));
}

QStringView TextChunk::utf16() const
{
    if (!isLatin1)
        return text;
    std::call_once(m_widenOnce, [this] { m_widened = QString(latin1); });
    return m_widened;
}

bool belongTogether(char16_t before, char16_t after)
{
    return isCrLf(before, after) || (QChar::isHighSurrogate(before) && QChar::isLowSurrogate(after));
}

ChunkBuilder::ChunkBuilder(qsizetype target, qsizetype limit, Memory memory, qint64 expectedUnits)
    : m_target(target)
    , m_limit(limit)
    , m_memory(memory)
    , m_expected(expectedUnits)
{
}

void ChunkBuilder::append(QStringView text)
{
    while (!text.isEmpty()) {
        const qsizetype n = std::min(text.size(), m_target);
        std::memcpy(reserve(n), text.data(), size_t(n) * sizeof(char16_t));
        m_end += n;
        m_expected -= n;
        text = text.sliced(n);
        settle();
    }
}

void ChunkBuilder::append(QLatin1StringView text)
{
    while (!text.isEmpty()) {
        const qsizetype n = std::min(text.size(), m_target);
        char16_t *out = reserve(n);
        const auto *bytes = reinterpret_cast<const uchar *>(text.data());
        for (qsizetype i = 0; i < n; ++i)
            out[i] = bytes[i];
        m_end += n;
        m_expected -= n;
        text = text.sliced(n);
        settle();
    }
}

void ChunkBuilder::append(const TextChunk &chunk, qsizetype from, qsizetype length)
{
    if (chunk.isLatin1)
        append(chunk.latin1.sliced(from, length));
    else
        append(chunk.text.sliced(from, length));
}

bool ChunkBuilder::appendDecoded(QStringDecoder &decoder, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    // A byte never makes more than one unit.
    auto *out = reinterpret_cast<QChar *>(reserve(bytes.size()));
    m_end = reinterpret_cast<char16_t *>(decoder.appendToBuffer(out, bytes)) - m_units.get();
    m_expected -= bytes.size();
    if (decoder.hasError())
        return false;
    settle();
    return true;
}

std::vector<ChunkPointer> ChunkBuilder::finish()
{
    scan(true);
    if (m_end > m_begin)
        emitChunk(m_end - m_begin);
    for (auto [arena, used] : {std::pair{m_wideArena.get(), m_wideUsed}, std::pair{m_latin1Arena.get(), m_latin1Used},
                               std::pair{m_breakArena.get(), m_breakUsed}}) {
        if (arena)
            arena->trim(used);
    }
    return std::move(m_chunks);
}

char16_t *ChunkBuilder::reserve(qsizetype count)
{
    if (m_end + count <= m_capacity)
        return m_units.get() + m_end;
    const qsizetype pending = m_end - m_begin;
    if (pending + count > m_capacity) {
        const qsizetype size = std::max(pending + count, m_limit + m_target);
        std::unique_ptr<char16_t[]> buffer(new char16_t[size_t(size)]);
        if (pending > 0)
            std::memcpy(buffer.get(), m_units.get() + m_begin, size_t(pending) * sizeof(char16_t));
        m_units = std::move(buffer);
        m_capacity = size;
    } else {
        std::memmove(m_units.get(), m_units.get() + m_begin, size_t(pending) * sizeof(char16_t));
    }
    for (qsizetype &end : m_breakEnds)
        end -= m_begin;
    m_scanned -= m_begin;
    m_end = pending;
    m_begin = 0;
    return m_units.get() + m_end;
}

void *ChunkBuilder::arenaRoom(std::shared_ptr<TextArena> &arena, size_t &used, size_t bytes)
{
    if (!arena || used + bytes > arena->size()) {
        // Room for what is still to come, up to an arena's size; past that
        // (the file grew while it was read), twice the last arena. The old
        // arena keeps what its chunks view and gives back the rest. Pages
        // never written cost no memory, so each width may plan for all of it.
        const size_t last = arena ? arena->size() : 0;
        if (arena)
            arena->trim(used);
        const qint64 toCome = m_expected * qint64(sizeof(char16_t));
        const qint64 room = toCome >= qint64(bytes) ? std::min(toCome, kArenaBytes)
                                                    : std::clamp(2 * qint64(last), kSmallestExtraArena, kArenaBytes);
        arena = std::make_shared<TextArena>(std::max(bytes, size_t(room)));
        used = 0;
    }
    void *room = static_cast<char *>(arena->data()) + used;
    used += bytes;
    return room;
}

// A loaded chunk's break ends go into an arena of their own, after those of
// the chunks before it; an edited chunk keeps them itself.
void ChunkBuilder::storeBreakEnds(TextChunk &chunk, std::span<const qsizetype> ends)
{
    const auto count = qsizetype(ends.size());
    quint16 *stored = nullptr;
    if (m_memory == Memory::Copies) {
        chunk.ownedBreakEnds.resize(size_t(count));
        stored = chunk.ownedBreakEnds.data();
    } else if (count > 0) {
        stored = static_cast<quint16 *>(arenaRoom(m_breakArena, m_breakUsed, size_t(count) * sizeof(quint16)));
        chunk.breakArena = m_breakArena;
    }
    for (qsizetype i = 0; i < count; ++i)
        stored[i] = quint16(ends[size_t(i)] - m_begin);
    chunk.breakEnds = std::span<const quint16>(stored, size_t(count));
}

void ChunkBuilder::settle()
{
    scan(false);
    while (m_end - m_begin > m_limit)
        emitChunk(cutPoint());
}

// Records the breaks from m_scanned on. A "\r" at the very end waits for the
// next unit unless this is the end of the text.
void ChunkBuilder::scan(bool final)
{
    const char16_t *units = m_units.get();
    const qsizetype size = m_end;
    // Whether the break unit at `at` ends a break; false when it has to wait.
    const auto record = [&](qsizetype at) {
        if (units[at] == u'\r') {
            if (at + 1 == size && !final)
                return false;
            if (at + 1 < size && units[at + 1] == u'\n')
                return true; // the "\n" ends this break
        }
        m_breakEnds.push_back(at + 1);
        return true;
    };
    qsizetype i = m_scanned;
#if defined(__SSE2__)
    // The units isLineBreak names.
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i ps = _mm_set1_epi16(short(0x2029));
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)),
                                         _mm_cmpeq_epi16(v, ps));
        // Two bits for each unit that may end a line.
        for (auto mask = unsigned(_mm_movemask_epi8(any)); mask != 0; mask &= mask - 1, mask &= mask - 1) {
            const qsizetype at = i + __builtin_ctz(mask) / 2;
            if (!record(at)) {
                m_scanned = at;
                return;
            }
        }
    }
#endif
    for (; i < size; ++i) {
        if (isLineBreak(units[i]) && !record(i)) {
            m_scanned = i;
            return;
        }
    }
    m_scanned = size;
}

// Where to end the next chunk, the pending units being more than the target:
// after the last whole line that fits, else at the target.
qsizetype ChunkBuilder::cutPoint() const
{
    const auto fitting = std::upper_bound(m_breakEnds.begin(), m_breakEnds.end(), m_begin + m_target);
    if (fitting != m_breakEnds.begin())
        return *(fitting - 1) - m_begin;
    const char16_t *units = m_units.get() + m_begin;
    qsizetype cut = m_target;
    if (belongTogether(units[cut - 1], units[cut]))
        cut = cut > 1 ? cut - 1 : cut + 1;
    return cut;
}

void ChunkBuilder::emitChunk(qsizetype cut)
{
    auto chunk = std::make_shared<TextChunk>();
    const char16_t *start = m_units.get() + m_begin;
    const bool arenas = m_memory == Memory::Arenas;
    bool latin1 = false;
    if (arenas) {
        // Narrowed straight into the arena; room taken for units that turn
        // out to need two bytes is given back.
        auto *out = static_cast<char *>(arenaRoom(m_latin1Arena, m_latin1Used, size_t(cut)));
        latin1 = narrowIfLatin1(start, cut, out);
        if (latin1) {
            chunk->arena = m_latin1Arena;
            chunk->latin1 = QLatin1StringView(out, cut);
        } else {
            m_latin1Used -= size_t(cut);
        }
    } else {
        chunk->ownedLatin1 = QByteArray(cut, Qt::Uninitialized);
        latin1 = narrowIfLatin1(start, cut, chunk->ownedLatin1.data());
        if (latin1)
            chunk->latin1 = QLatin1StringView(chunk->ownedLatin1.constData(), cut);
        else
            chunk->ownedLatin1.clear();
    }
    chunk->isLatin1 = latin1;
    if (!latin1 && arenas) {
        auto *out = static_cast<char16_t *>(arenaRoom(m_wideArena, m_wideUsed, size_t(cut) * sizeof(char16_t)));
        std::memcpy(out, start, size_t(cut) * sizeof(char16_t));
        chunk->text = QStringView(out, cut);
        chunk->arena = m_wideArena;
    } else if (!latin1) {
        chunk->owned = QString(reinterpret_cast<const QChar *>(start), cut);
        chunk->text = chunk->owned;
    }
    const qsizetype end = m_begin + cut;
    const auto inChunk = std::upper_bound(m_breakEnds.begin(), m_breakEnds.end(), end);
    storeBreakEnds(*chunk, std::span<const qsizetype>(m_breakEnds.begin(), inChunk));
    m_breakEnds.erase(m_breakEnds.begin(), inChunk);
    m_begin = end;
    m_chunks.push_back(std::move(chunk));
}

} // namespace ruvo
