#pragma once

#include "text/TextArena.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <span>
#include <vector>

class QStringDecoder;

namespace ruvo {

// A piece of a TextStorage's text with the line breaks in it.
struct TextChunk {
    TextChunk() = default;
    // Its views may point into its own members: a copy would view the original's.
    TextChunk(const TextChunk &) = delete;
    TextChunk &operator=(const TextChunk &) = delete;

    QStringView text; // in `owned` or in `arena`
    // Where each line break in the chunk ends, in order: in `ownedBreakEnds`
    // or in `breakArena`.
    std::span<const quint16> breakEnds;
    QString owned;
    std::vector<quint16> ownedBreakEnds;
    std::shared_ptr<const TextArena> arena;
    std::shared_ptr<const TextArena> breakArena;
};

using ChunkPointer = std::shared_ptr<const TextChunk>;

// Cuts text that arrives in pieces into chunks, finding the line breaks as it
// goes. Text longer than `limit` is cut near `target`; what is left at the
// end makes one chunk. The few chunks of an edit copy their text; a loaded
// text goes into arenas that its chunks view, so each unit is written once.
class ChunkBuilder {
public:
    enum class Memory { Copies, Arenas };

    // `expectedUnits` sizes the arenas: how much text is still to come, as
    // far as it is known.
    ChunkBuilder(qsizetype target, qsizetype limit, Memory memory = Memory::Copies, qint64 expectedUnits = 0);

    void append(QStringView text);
    // Decodes `bytes`, which end on a sequence boundary, straight into the
    // chunks; false when the decoder met bytes that are not UTF-8.
    bool appendDecoded(QStringDecoder &decoder, QByteArrayView bytes);
    std::vector<ChunkPointer> finish();

private:
    // Room for `count` more units after the pending ones.
    char16_t *reserve(qsizetype count);
    // An arena for 16-bit values: `held` ones, at least `count` more, and
    // what is still to come as far as it fits.
    std::shared_ptr<TextArena> newArena(qsizetype held, qsizetype count) const;
    void storeBreakEnds(TextChunk &chunk, std::span<const qsizetype> ends);
    void settle();
    void scan(bool final);
    qsizetype cutPoint() const;
    void emitChunk(qsizetype cut);

    qsizetype m_target;
    qsizetype m_limit;
    Memory m_memory;
    qint64 m_expected;
    std::shared_ptr<TextArena> m_arena;
    std::shared_ptr<TextArena> m_breakArena;
    qsizetype m_breakEndsStored = 0; // in m_breakArena
    std::unique_ptr<char16_t[]> m_copyBuffer;
    // The buffer in use, with the units not yet in a chunk at [m_begin, m_end).
    char16_t *m_units = nullptr;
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
