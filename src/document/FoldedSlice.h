#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

// Text in the caseless form the find bar compares: full case folding with
// canonically equivalent sequences made equal.
using FoldedUnits = std::vector<char16_t>;

// The first combining-sequence boundary at or after `position`.
qsizetype sequenceBoundaryFrom(const char16_t *text, qsizetype length, qsizetype position);
// Whether a combining sequence starts at `position` (either end counts);
// reads up to two units before it and two from it.
bool isSequenceBoundary(const char16_t *text, qsizetype length, qsizetype position);

// First occurrence of `needle` in haystack[from, length).
std::optional<qsizetype> findUnits(const char16_t *haystack, qsizetype length, qsizetype from,
                                   const FoldedUnits &needle);

// The same for a needle whose caseless form is ASCII, in text of one byte per
// unit (Latin-1) that holds no ß: there a byte's caseless form is its ASCII
// lower case, and a byte past ASCII never matches.
std::optional<qsizetype> findAsciiCaseless(const char *haystack, qsizetype length, qsizetype from,
                                           const FoldedUnits &needle);

class CaselessFolder;
class CharacterTable;

// A slice of the text in caseless form, with the way back from each folded
// position to the text. Slices begin and end on sequence boundaries.
class FoldedSlice {
public:
    FoldedSlice();
    ~FoldedSlice();

    void fold(const char16_t *text, qsizetype length, qsizetype begin, qsizetype end);

    const char16_t *data() const { return m_units.data(); }
    qsizetype size() const { return m_size; }

    // The text offset of folded position `k` when a sequence starts there
    // (or the slice ends there); none inside a sequence's folded form.
    std::optional<qsizetype> textOffsetAt(qsizetype k) const;

    // The text offset of the sequence whose folded form holds position `k`.
    qsizetype sequenceStartAt(qsizetype k) const;

private:
    // A sequence that is not one text unit folding to one unit. Between
    // pieces, folded and text positions advance together and every position
    // is a sequence boundary.
    struct Piece {
        qsizetype folded;
        qsizetype foldedLength;
        qsizetype text;
        qsizetype textLength;
    };

    const Piece *pieceAtOrBefore(qsizetype k) const;

    // Keeps room for `extra` more units plus one per text unit still to fold.
    void reserve(qsizetype written, qsizetype extra, qsizetype remaining);

    // Folds the run of non-ASCII BMP characters from `i` on that are each a
    // sequence of their own folding to one unit, as most characters are;
    // returns how many there were.
    qsizetype foldSimpleRun(CharacterTable &table, const char16_t *text, qsizetype length, qsizetype i,
                            char16_t *out) const;

    // Folds the whole combining sequence starting at `i` (or, when `i` holds
    // a mark, at the ASCII letter before it) and records it as a piece.
    void foldSequence(CharacterTable &table, const char16_t *text, qsizetype length, qsizetype &i, qsizetype &written);

    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    FoldedUnits m_units; // may hold spare room past m_size
    qsizetype m_size = 0;
    std::vector<Piece> m_pieces;
    std::unique_ptr<CaselessFolder> m_folder; // made for the first sequence of several characters
    FoldedUnits m_scratch;
};

} // namespace ruvo
