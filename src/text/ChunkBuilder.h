#pragma once

#include "text/TextArena.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QStringDecoder;

namespace ruvo {

// A piece of a TextStorage's text with the line breaks in it. A piece whose
// code points are all below 256 holds one byte per unit (Latin-1): most text
// is ASCII, and two bytes a character would double its memory.
struct TextChunk {
    TextChunk() = default;
    // Its views may point into its own members: a copy would view the original's.
    TextChunk(const TextChunk &) = delete;
    TextChunk &operator=(const TextChunk &) = delete;

    bool isLatin1 = false;
    QStringView text; // the UTF-16 units, in `owned` or in `arena`
    QLatin1StringView latin1; // the bytes of a one-byte chunk, in `ownedLatin1` or in `arena`
    // Where each line break in the chunk ends, in order: in `ownedBreakEnds`
    // or in `breakArena`.
    std::span<const quint16> breakEnds;
    QString owned;
    QByteArray ownedLatin1;
    std::vector<quint16> ownedBreakEnds;
    std::shared_ptr<const TextArena> arena;
    std::shared_ptr<const TextArena> breakArena;

    qsizetype size() const { return isLatin1 ? latin1.size() : text.size(); }
    char16_t unit(qsizetype index) const
    {
        return isLatin1 ? char16_t(uchar(latin1.data()[index])) : char16_t(text[index].unicode());
    }
    char16_t front() const { return unit(0); }
    char16_t back() const { return unit(size() - 1); }
    // Appends units [from, from + length) to `out`, widened as needed.
    void appendTo(QString &out, qsizetype from, qsizetype length) const;
    // The chunk as UTF-16; a one-byte chunk is widened once, on first use,
    // and keeps the copy.
    QStringView utf16() const;

private:
    mutable std::once_flag m_widenOnce;
    mutable QString m_widened;
};

using ChunkPointer = std::shared_ptr<const TextChunk>;

// Cuts text that arrives in pieces into chunks, finding the line breaks as it
// goes. Text longer than `limit` is cut near `target`; what is left at the
// end makes one chunk. The few chunks of an edit copy their text; a loaded
// text goes into arenas that its chunks view. The units wait in a small
// buffer until their chunk is cut, and go to memory once, in the width the
// chunk needs.
class ChunkBuilder {
public:
    enum class Memory { Copies, Arenas };

    // `expectedUnits` sizes the arenas: how much text is still to come, as
    // far as it is known.
    ChunkBuilder(qsizetype target, qsizetype limit, Memory memory = Memory::Copies, qint64 expectedUnits = 0);

    void append(QStringView text);
    void append(QLatin1StringView text);
    // Units [from, from + length) of a chunk.
    void append(const TextChunk &chunk, qsizetype from, qsizetype length);
    // Decodes `bytes`, which end on a sequence boundary, straight into the
    // chunks; false when the decoder met bytes that are not UTF-8.
    bool appendDecoded(QStringDecoder &decoder, QByteArrayView bytes);
    std::vector<ChunkPointer> finish();
    // The chunks cut so far; they never change once cut.
    const std::vector<ChunkPointer> &chunks() const { return m_chunks; }

private:
    // Room for `count` more units after the pending ones.
    char16_t *reserve(qsizetype count);
    // Where `bytes` more bytes go in `arena` (a new one when they do not fit),
    // with `used` bytes of it taken so far.
    void *arenaRoom(std::shared_ptr<TextArena> &arena, size_t &used, size_t bytes);
    void storeBreakEnds(TextChunk &chunk, std::span<const qsizetype> ends);
    void settle();
    void scan(bool final);
    qsizetype cutPoint() const;
    void emitChunk(qsizetype cut);

    qsizetype m_target;
    qsizetype m_limit;
    Memory m_memory;
    qint64 m_expected;
    std::shared_ptr<TextArena> m_wideArena;
    size_t m_wideUsed = 0; // bytes
    std::shared_ptr<TextArena> m_latin1Arena;
    size_t m_latin1Used = 0;
    std::shared_ptr<TextArena> m_breakArena;
    size_t m_breakUsed = 0;
    // The units not yet in a chunk, at [m_begin, m_end).
    std::unique_ptr<char16_t[]> m_units;
    qsizetype m_capacity = 0;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    qsizetype m_scanned = 0;
    std::vector<qsizetype> m_breakEnds; // of the pending units, in the buffer
    std::vector<ChunkPointer> m_chunks;
};

// Whether two units must stay in one chunk.
bool belongTogether(char16_t before, char16_t after);

} // namespace ruvo
