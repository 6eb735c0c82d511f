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

// Arenas are cut at this many units, so that the memory of a text edited all
// over goes back piece by piece.
constexpr qsizetype kArenaUnits = 16 * 1024 * 1024;
// The least an arena holds past what was expected: the file grew.
constexpr qsizetype kSmallestExtraArena = 64 * 1024;

} // namespace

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

bool ChunkBuilder::appendDecoded(QStringDecoder &decoder, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    // A byte never makes more than one unit.
    auto *out = reinterpret_cast<QChar *>(reserve(bytes.size()));
    m_end = reinterpret_cast<char16_t *>(decoder.appendToBuffer(out, bytes)) - m_units;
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
    if (m_arena)
        m_arena->trim(size_t(m_end) * sizeof(char16_t));
    if (m_breakArena)
        m_breakArena->trim(size_t(m_breakEndsStored) * sizeof(quint16));
    return std::move(m_chunks);
}

char16_t *ChunkBuilder::reserve(qsizetype count)
{
    if (m_end + count <= m_capacity)
        return m_units + m_end;
    const qsizetype pending = m_end - m_begin;
    if (m_memory == Memory::Arenas) {
        // The pending units move to a new arena; the old one keeps what its
        // chunks view and gives back the rest.
        std::shared_ptr<TextArena> arena = newArena(pending, count);
        auto *units = static_cast<char16_t *>(arena->data());
        if (pending > 0)
            std::memcpy(units, m_units + m_begin, size_t(pending) * sizeof(char16_t));
        if (m_arena)
            m_arena->trim(size_t(m_begin) * sizeof(char16_t));
        m_arena = std::move(arena);
        m_units = units;
        m_capacity = qsizetype(m_arena->size() / sizeof(char16_t));
    } else if (pending + count > m_capacity) {
        const qsizetype size = std::max(pending + count, m_limit + m_target);
        std::unique_ptr<char16_t[]> buffer(new char16_t[size_t(size)]);
        if (pending > 0)
            std::memcpy(buffer.get(), m_units + m_begin, size_t(pending) * sizeof(char16_t));
        m_copyBuffer = std::move(buffer);
        m_units = m_copyBuffer.get();
        m_capacity = size;
    } else {
        std::memmove(m_units, m_units + m_begin, size_t(pending) * sizeof(char16_t));
    }
    for (qsizetype &end : m_breakEnds)
        end -= m_begin;
    m_scanned -= m_begin;
    m_end = pending;
    m_begin = 0;
    return m_units + m_end;
}

std::shared_ptr<TextArena> ChunkBuilder::newArena(qsizetype held, qsizetype count) const
{
    // Room for what is still to come, up to an arena's size; past that (the
    // file grew while it was read), twice the last arena.
    const qint64 room = m_expected >= count ? std::min<qint64>(m_expected, kArenaUnits)
                                            : std::clamp<qint64>(2 * m_capacity, kSmallestExtraArena, kArenaUnits);
    return std::make_shared<TextArena>(size_t(held + std::max<qint64>(count, room)) * sizeof(char16_t));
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
        if (!m_breakArena || m_breakEndsStored + count > qsizetype(m_breakArena->size() / sizeof(quint16))) {
            if (m_breakArena)
                m_breakArena->trim(size_t(m_breakEndsStored) * sizeof(quint16));
            // A chunk never holds more breaks than units.
            m_breakArena = newArena(0, m_end - m_begin);
            m_breakEndsStored = 0;
        }
        stored = static_cast<quint16 *>(m_breakArena->data()) + m_breakEndsStored;
        m_breakEndsStored += count;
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
    const char16_t *units = m_units;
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
    const char16_t *units = m_units + m_begin;
    qsizetype cut = m_target;
    if (belongTogether(units[cut - 1], units[cut]))
        cut = cut > 1 ? cut - 1 : cut + 1;
    return cut;
}

void ChunkBuilder::emitChunk(qsizetype cut)
{
    auto chunk = std::make_shared<TextChunk>();
    const char16_t *start = m_units + m_begin;
    if (m_arena) {
        chunk->text = QStringView(start, cut);
        chunk->arena = m_arena;
    } else {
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
