#include "document/SearchMatches.h"

#include "text/TextStorage.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvo {
namespace {

using Units = std::vector<char16_t>;

// The text is folded a slice at a time, so a large file never needs a whole
// folded copy at once and each slice stays in cache while it is searched.
constexpr qsizetype kSliceUnits = 16 * 1024;

// The longest stretch of one combining sequence folded at once (see
// FoldedSlice::foldSequence); real sequences are far shorter.
constexpr qsizetype kFoldPieceUnits = 256;

// No character below U+0300 combines with the one before it.
constexpr UChar32 kFirstCombining = 0x300;

constexpr char16_t asciiLower(char16_t unit)
{
    return char16_t(unit + (char16_t(unit - u'A') < 26 ? 32 : 0));
}

const UNormalizer2 *nfd()
{
    static const UNormalizer2 *const instance = [] {
        UErrorCode error = U_ZERO_ERROR;
        const UNormalizer2 *normalizer = unorm2_getNFDInstance(&error);
        return U_SUCCESS(error) ? normalizer : nullptr;
    }();
    return instance;
}

// Runs an ICU string function into `out`, growing the buffer once when ICU
// reports it too small. On failure the input passes through unchanged.
template <typename Transform>
void transformInto(std::u16string_view in, std::u16string &out, Transform transform)
{
    out.resize(std::max(out.size(), in.size() * 3 + 8));
    const auto inLength = int32_t(in.size());
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = transform(in.data(), inLength, out.data(), int32_t(out.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(size_t(length));
        error = U_ZERO_ERROR;
        length = transform(in.data(), inLength, out.data(), length, &error);
    }
    if (U_FAILURE(error)) {
        out.assign(in);
        return;
    }
    out.resize(size_t(length));
}

// The canonical caseless form NFD(fold(NFD(s))): two sequences match without
// regard to case exactly when their forms are equal. The inner NFD puts
// marks in canonical order before folding; the outer one decomposes what the
// folding produced (U+0345 folds to a starter, İ to i + U+0307).
class CaselessFolder {
public:
    void append(std::u16string_view sequence, Units &out)
    {
        std::u16string_view current = sequence;
        if (const UNormalizer2 *normalizer = nfd()) {
            transformInto(current, m_first, [normalizer](const UChar *s, int32_t n, UChar *d, int32_t cap, UErrorCode *e) {
                return unorm2_normalize(normalizer, s, n, d, cap, e);
            });
            current = m_first;
        }
        transformInto(current, m_second, [](const UChar *s, int32_t n, UChar *d, int32_t cap, UErrorCode *e) {
            return u_strFoldCase(d, cap, s, n, U_FOLD_CASE_DEFAULT, e);
        });
        current = m_second;
        if (const UNormalizer2 *normalizer = nfd()) {
            transformInto(current, m_first, [normalizer](const UChar *s, int32_t n, UChar *d, int32_t cap, UErrorCode *e) {
                return unorm2_normalize(normalizer, s, n, d, cap, e);
            });
            current = m_first;
        }
        out.insert(out.end(), current.begin(), current.end());
    }

private:
    std::u16string m_first;
    std::u16string m_second;
};

// What the search needs to know of one code point.
struct Character {
    const char16_t *form = nullptr; // caseless form
    uint8_t formLength = 0;
    bool combines = false; // a mark, a joiner or anything with a combining class
    int8_t hangul = U_HST_NOT_APPLICABLE;
};

// Code points described 256 at a time on first use: three ICU calls and two
// property look-ups per character would dominate the search of non-ASCII
// text, and a document touches only a few blocks.
class CharacterTable {
public:
    static CharacterTable &instance()
    {
        static CharacterTable table;
        return table;
    }

    const Character &operator[](UChar32 c)
    {
        const auto high = size_t(c) >> 8;
        const Block *block = m_blocks[high].load(std::memory_order_acquire);
        if (!block)
            block = build(high);
        return block->characters[size_t(c) & 0xFF];
    }

private:
    static constexpr size_t kBlockCount = (0x10FFFF >> 8) + 1;

    struct Block {
        std::array<Character, 256> characters;
        std::u16string forms;
    };

    const Block *build(size_t high)
    {
        const std::lock_guard lock(m_building);
        if (const Block *built = m_blocks[high].load(std::memory_order_acquire))
            return built;
        auto block = std::make_unique<Block>();
        CaselessFolder folder;
        Units form;
        std::array<size_t, 256> offsets{};
        for (size_t low = 0; low < 256; ++low) {
            const auto c = UChar32(high << 8 | low);
            char16_t units[2];
            int32_t length = 0;
            if (U_IS_SURROGATE(c)) {
                units[length++] = char16_t(c); // unpaired halves pass through
            } else {
                U16_APPEND_UNSAFE(units, length, c);
            }
            form.clear();
            folder.append({units, size_t(length)}, form);
            offsets[low] = block->forms.size();
            block->forms.append(form.begin(), form.end());
            Character &character = block->characters[low];
            character.formLength = uint8_t(form.size());
            character.combines = c == 0x200C || c == 0x200D || u_getCombiningClass(c) != 0
                || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
            character.hangul = int8_t(u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE));
        }
        for (size_t low = 0; low < 256; ++low)
            block->characters[low].form = block->forms.data() + offsets[low];
        const Block *built = block.get();
        m_owned[high] = std::move(block);
        m_blocks[high].store(built, std::memory_order_release);
        return built;
    }

    std::array<std::atomic<const Block *>, kBlockCount> m_blocks{};
    std::array<std::unique_ptr<Block>, kBlockCount> m_owned;
    std::mutex m_building;
};

// Conjoining jamo make one syllable, as the precomposed syllable they are
// equivalent to is one character, so a search splits neither form.
bool continuesHangulSyllable(int before, int type)
{
    switch (type) {
    case U_HST_VOWEL_JAMO:
        return before == U_HST_LEADING_JAMO || before == U_HST_VOWEL_JAMO || before == U_HST_LV_SYLLABLE;
    case U_HST_TRAILING_JAMO:
        return before == U_HST_VOWEL_JAMO || before == U_HST_TRAILING_JAMO || before == U_HST_LV_SYLLABLE
            || before == U_HST_LVT_SYLLABLE;
    default:
        return false;
    }
}

// Whether `c` belongs to the combining sequence that `previous` ends.
bool continuesSequence(UChar32 previous, UChar32 c)
{
    if (c < kFirstCombining)
        return false;
    CharacterTable &table = CharacterTable::instance();
    const Character &character = table[c];
    if (character.combines)
        return true;
    if (character.hangul != U_HST_VOWEL_JAMO && character.hangul != U_HST_TRAILING_JAMO)
        return false;
    return continuesHangulSyllable(table[previous].hangul, character.hangul);
}

// The first combining-sequence boundary at or after `position`.
qsizetype sequenceBoundaryFrom(const char16_t *text, qsizetype length, qsizetype position)
{
    while (position > 0 && position < length) {
        if (U16_IS_TRAIL(text[position]) && U16_IS_LEAD(text[position - 1])) {
            ++position;
            continue;
        }
        UChar32 before;
        qsizetype back = position;
        U16_PREV(text, 0, back, before);
        UChar32 c;
        qsizetype next = position;
        U16_NEXT(text, next, length, c);
        if (!continuesSequence(before, c))
            break;
        position = next;
    }
    return position;
}

// First occurrence of `needle` in haystack[from, length). Candidates are
// positions where both the first and the last unit match, eight at a time.
std::optional<qsizetype> findUnits(const char16_t *haystack, qsizetype length, qsizetype from, const Units &needle)
{
    const auto needleLength = qsizetype(needle.size());
    const char16_t first = needle.front();
    const char16_t last = needle.back();
    const size_t middleBytes = needleLength > 2 ? size_t(needleLength - 2) * sizeof(char16_t) : 0;
    const auto middleMatches = [&](qsizetype at) {
        return middleBytes == 0 || std::memcmp(haystack + at + 1, needle.data() + 1, middleBytes) == 0;
    };
    qsizetype at = from;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i lasts = _mm_set1_epi16(short(last));
    for (; at + needleLength - 1 + 8 <= length; at += 8) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + at + needleLength - 1));
        auto candidates = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts))));
        while (candidates != 0) {
            const qsizetype candidate = at + __builtin_ctz(candidates) / 2;
            if (middleMatches(candidate))
                return candidate;
            candidates &= candidates - 1; // two mask bits per unit
            candidates &= candidates - 1;
        }
    }
#endif
    for (; at + needleLength <= length; ++at) {
        if (haystack[at] == first && haystack[at + needleLength - 1] == last && middleMatches(at))
            return at;
    }
    return std::nullopt;
}

// Folds the ASCII units at the start of `in` (at most `count`) into `out`;
// returns how many there were.
qsizetype foldAsciiRun(const char16_t *in, qsizetype count, char16_t *out)
{
    qsizetype n = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i beforeA = _mm_set1_epi16(u'A' - 1);
    const __m128i afterZ = _mm_set1_epi16(u'Z' + 1);
    const __m128i caseBit = _mm_set1_epi16(0x20);
    for (; n + 8 <= count; n += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + n));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), zero)) != 0xFFFF)
            break;
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(units, beforeA), _mm_cmplt_epi16(units, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), _mm_add_epi16(units, _mm_and_si128(upper, caseBit)));
    }
#endif
    for (; n < count && in[n] < 0x80; ++n)
        out[n] = asciiLower(in[n]);
    return n;
}

// A slice of the text in caseless form, with the way back from each folded
// position to the text. Slices begin and end on sequence boundaries.
class FoldedSlice {
public:
    void fold(const char16_t *text, qsizetype length, qsizetype begin, qsizetype end)
    {
        m_begin = begin;
        m_end = end;
        m_pieces.clear();
        // Room for one unit per text unit; longer forms make more as they come.
        if (qsizetype(m_units.size()) < end - begin)
            m_units.resize(size_t(end - begin));
        CharacterTable &table = CharacterTable::instance();
        qsizetype written = 0;
        qsizetype i = begin;
        while (i < end) {
            const qsizetype ascii = foldAsciiRun(text + i, end - i, m_units.data() + written);
            i += ascii;
            written += ascii;
            if (i == end)
                break;
            const qsizetype simple = foldSimpleRun(table, text, length, i, m_units.data() + written);
            i += simple;
            written += simple;
            if (simple == 0)
                foldSequence(table, text, length, i, written);
        }
        m_size = written;
    }

    const char16_t *data() const { return m_units.data(); }
    qsizetype size() const { return m_size; }

    // The text offset of folded position `k` when a sequence starts there
    // (or the slice ends there); none inside a sequence's folded form.
    std::optional<qsizetype> textOffsetAt(qsizetype k) const
    {
        if (k == m_size)
            return m_end;
        const Piece *piece = pieceAtOrBefore(k);
        if (!piece)
            return m_begin + k;
        if (k == piece->folded)
            return piece->text;
        if (k < piece->folded + piece->foldedLength)
            return std::nullopt;
        return piece->text + piece->textLength + (k - piece->folded - piece->foldedLength);
    }

    // The text offset of the sequence whose folded form holds position `k`.
    qsizetype sequenceStartAt(qsizetype k) const
    {
        const Piece *piece = pieceAtOrBefore(k);
        if (!piece)
            return m_begin + k;
        if (k < piece->folded + piece->foldedLength)
            return piece->text;
        return piece->text + piece->textLength + (k - piece->folded - piece->foldedLength);
    }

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

    const Piece *pieceAtOrBefore(qsizetype k) const
    {
        const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), k,
                                            [](qsizetype value, const Piece &piece) { return value < piece.folded; });
        return after == m_pieces.begin() ? nullptr : &*(after - 1);
    }

    // Keeps room for `extra` more units plus one per text unit still to fold.
    void reserve(qsizetype written, qsizetype extra, qsizetype remaining)
    {
        const auto needed = size_t(written + extra + remaining);
        if (m_units.size() < needed)
            m_units.resize(std::max(needed, m_units.size() * 2));
    }

    // Folds the run of non-ASCII BMP characters from `i` on that are each a
    // sequence of their own folding to one unit, as most characters are;
    // returns how many there were.
    qsizetype foldSimpleRun(CharacterTable &table, const char16_t *text, qsizetype length, qsizetype i,
                            char16_t *out) const
    {
        qsizetype n = 0;
        const Character *character = nullptr; // looked up as the previous one's follower
        for (; i + n < m_end; ++n) {
            const char16_t unit = text[i + n];
            if (unit < 0x80 || U16_IS_SURROGATE(unit))
                break;
            if (!character)
                character = &table[unit];
            if (character->formLength != 1 || character->combines)
                break;
            const Character *following = nullptr;
            if (i + n + 1 < length && text[i + n + 1] >= kFirstCombining) {
                const char16_t next = text[i + n + 1];
                if (U16_IS_SURROGATE(next))
                    break;
                following = &table[next];
                if (following->combines || following->hangul == U_HST_VOWEL_JAMO
                    || following->hangul == U_HST_TRAILING_JAMO)
                    break;
            }
            out[n] = character->form[0];
            character = following;
        }
        return n;
    }

    // Folds the whole combining sequence starting at `i` (or, when `i` holds
    // a mark, at the ASCII letter before it) and records it as a piece.
    void foldSequence(CharacterTable &table, const char16_t *text, qsizetype length, qsizetype &i, qsizetype &written)
    {
        UChar32 c;
        qsizetype after = i;
        U16_NEXT(text, after, length, c);
        if (i > m_begin && text[i - 1] < 0x80 && continuesSequence(text[i - 1], c)) {
            --i;
            --written;
            after = i;
            U16_NEXT(text, after, length, c);
        }
        const qsizetype start = i;
        i = after;
        UChar32 last = c;
        while (i < length) {
            UChar32 following;
            qsizetype next = i;
            U16_NEXT(text, next, length, following);
            if (!continuesSequence(last, following))
                break;
            last = following;
            i = next;
        }
        const qsizetype textLength = i - start;
        std::u16string_view form;
        if (i == after) { // a single character
            const Character &character = table[c];
            form = {character.form, character.formLength};
        } else {
            // Putting marks in canonical order takes time quadratic in their
            // number, so a sequence longer than any real one is folded piece
            // by piece and its marks are ordered within each piece. It stays
            // one piece of the map: no match starts or ends inside it.
            m_scratch.clear();
            for (qsizetype from = start; from < i;) {
                qsizetype to = std::min(i, from + kFoldPieceUnits);
                if (to < i && U16_IS_TRAIL(text[to]) && U16_IS_LEAD(text[to - 1]))
                    ++to;
                m_folder.append({text + from, size_t(to - from)}, m_scratch);
                from = to;
            }
            form = {m_scratch.data(), m_scratch.size()};
        }
        const auto formLength = qsizetype(form.size());
        reserve(written, formLength, m_end - i);
        std::copy(form.begin(), form.end(), m_units.begin() + written);
        if (textLength != 1 || formLength != 1)
            m_pieces.push_back({written, formLength, start, textLength});
        written += formLength;
    }

    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    Units m_units; // may hold spare room past m_size
    qsizetype m_size = 0;
    std::vector<Piece> m_pieces;
    CaselessFolder m_folder;
    Units m_scratch;
};

// One contiguous run of the text's units, which is all the folding reads at
// once: the whole string, or a few chunks of the storage copied together.
struct TextWindow {
    const char16_t *units = nullptr;
    qsizetype start = 0; // the text position of units[0]
    qsizetype size = 0;

    qsizetype end() const { return start + size; }
};

class StringSource {
public:
    explicit StringSource(const QString &text)
        : m_window{reinterpret_cast<const char16_t *>(text.constData()), 0, text.size()}
    {
    }

    qsizetype size() const { return m_window.size; }
    TextWindow window(qsizetype, qsizetype) const { return m_window; }

private:
    TextWindow m_window;
};

class StorageSource {
public:
    explicit StorageSource(const TextStorage &text)
        : m_text(text)
    {
    }

    qsizetype size() const { return m_text.size(); }

    // A window holding at least [from, to), cut to the text; valid until the
    // next call.
    TextWindow window(qsizetype from, qsizetype to)
    {
        from = std::max<qsizetype>(0, from);
        to = std::min(size(), to);
        const qsizetype first = m_text.chunkAt(from);
        const qsizetype firstStart = m_text.chunkStart(first);
        const QStringView firstChunk = m_text.chunk(first);
        if (to <= firstStart + firstChunk.size())
            return {reinterpret_cast<const char16_t *>(firstChunk.utf16()), firstStart, firstChunk.size()};
        m_buffer.resize(size_t(to - from));
        qsizetype filled = 0;
        for (qsizetype index = first; filled < to - from; ++index) {
            const QStringView chunk = m_text.chunk(index);
            const qsizetype offset = index == first ? from - firstStart : 0;
            const qsizetype n = std::min(chunk.size() - offset, to - from - filled);
            std::memcpy(m_buffer.data() + filled, chunk.utf16() + offset, size_t(n) * sizeof(char16_t));
            filled += n;
        }
        return {m_buffer.data(), from, to - from};
    }

private:
    const TextStorage &m_text;
    Units m_buffer;
};

// sequenceBoundaryFrom over a source, widening the window while the answer
// could depend on units past its end.
template <typename Source>
qsizetype sequenceBoundaryIn(Source &source, qsizetype position)
{
    for (qsizetype span = 64;; span *= 2) {
        const TextWindow window = source.window(position - 2, position + span);
        const qsizetype found = window.start + sequenceBoundaryFrom(window.units, window.size, position - window.start);
        if (found + 2 <= window.end() || window.end() == source.size())
            return found;
    }
}

bool isSequenceBoundary(const TextWindow &window, qsizetype position)
{
    const qsizetype at = position - window.start;
    if (position == 0 || at == window.size)
        return true;
    const char16_t *text = window.units;
    if (U16_IS_TRAIL(text[at]) && U16_IS_LEAD(text[at - 1]))
        return false;
    UChar32 before;
    qsizetype back = at;
    U16_PREV(text, 0, back, before);
    UChar32 c;
    qsizetype next = at;
    U16_NEXT(text, next, window.size, c);
    return !continuesSequence(before, c);
}

// The last combining-sequence boundary at or before `position`.
template <typename Source>
qsizetype sequenceBoundaryBefore(Source &source, qsizetype position)
{
    for (qsizetype span = 64;; span *= 2) {
        const TextWindow window = source.window(position - span, position + 2);
        // Two units of the window before a position tell a boundary there.
        const qsizetype lowest = window.start == 0 ? 0 : window.start + 2;
        for (qsizetype at = position; at >= lowest; --at) {
            if (isSequenceBoundary(window, at))
                return at;
        }
    }
}

// The matches from `begin`, a sequence boundary that no match straddles,
// appended to `matches`. After each slice `known(next)` says whether the
// matches from `next` on are known already; the scan then stops there.
// Returns where it stopped: `next`, or the text's end.
template <typename Source, typename Known>
qsizetype scanMatches(Source &source, const Units &needle, qsizetype begin, QList<MatchRange> &matches, Known known)
{
    const auto needleLength = qsizetype(needle.size());
    const qsizetype length = source.size();
    qsizetype sliceUnits = std::max(kSliceUnits, 4 * needleLength);
    const bool wholeText = begin == 0;
    FoldedSlice slice;
    while (begin < length) {
        const qsizetype end = sequenceBoundaryIn(source, std::min(length, begin + sliceUnits));
        // The folding peeks at the two units after the slice.
        const TextWindow window = source.window(begin, std::min(length, end + 2));
        slice.fold(window.units, window.size, begin - window.start, end - window.start);
        qsizetype from = 0;
        while (const std::optional<qsizetype> hit = findUnits(slice.data(), slice.size(), from, needle)) {
            const std::optional<qsizetype> start = slice.textOffsetAt(*hit);
            const std::optional<qsizetype> stop = slice.textOffsetAt(*hit + needleLength);
            if (start && stop) {
                matches.append({window.start + *start, *stop - *start});
                from = *hit + needleLength;
            } else {
                from = *hit + 1;
            }
        }
        if (end == length)
            break;
        // Growing a long list costs more than finding its matches: reserve
        // what the first slice suggests, with some slack, capped so that a
        // dense start cannot reserve more than the text's own size.
        if (wholeText && begin == 0)
            matches.reserve(std::min(matches.size() * length / end * 9 / 8, length / 8));
        // A match can begin in the last needleLength - 1 folded units and run
        // past the slice: the next slice starts with the sequence holding them.
        const qsizetype carry = std::max(from, slice.size() - (needleLength - 1));
        const qsizetype next = carry < slice.size() ? window.start + slice.sequenceStartAt(carry) : end;
        if (next == begin)
            sliceUnits *= 2; // a single sequence longer than the carry; take more at once
        begin = next;
        if (known(begin))
            return begin;
    }
    return length;
}

std::optional<Units> caselessNeedle(const QString &search)
{
    if (search.isEmpty())
        return std::nullopt;
    FoldedSlice form;
    form.fold(reinterpret_cast<const char16_t *>(search.constData()), search.size(), 0, search.size());
    return Units(form.data(), form.data() + form.size());
}

template <typename Source>
QList<MatchRange> findAllMatches(Source &source, const QString &search)
{
    QList<MatchRange> matches;
    const std::optional<Units> needle = caselessNeedle(search);
    if (!needle || source.size() == 0)
        return matches;
    scanMatches(source, *needle, 0, matches, [](qsizetype) { return false; });
    return matches;
}

} // namespace

QList<MatchRange> findMatches(const QString &text, const QString &search)
{
    StringSource source(text);
    return findAllMatches(source, search);
}

QList<MatchRange> findMatches(const TextStorage &text, const QString &search)
{
    StorageSource source(text);
    return findAllMatches(source, search);
}

// Matches are leftmost and never overlap, so the scan carries nothing past a
// point that no match straddles: from such a point on, the matches are those
// of a scan started there. The old matches hold up to a point well before the
// edit, and the shifted old ones from the first such point after it where the
// two texts agree.
QList<MatchRange> updateMatches(const QList<MatchRange> &before, const TextStorage &after, qsizetype position,
                                qsizetype removed, qsizetype added, const QString &search)
{
    QList<MatchRange> matches;
    const std::optional<Units> needle = caselessNeedle(search);
    if (!needle || after.isEmpty())
        return matches;
    StorageSource source(after);
    position = std::clamp<qsizetype>(position, 0, after.size());
    const auto needleLength = qsizetype(needle->size());
    const qsizetype shift = added - removed;

    // Every unit folds to at least half a folded unit, so a hit that starts
    // before `restart` ends before `agreed`, within text and sequences the
    // edit left alone.
    const qsizetype agreed = sequenceBoundaryBefore(source, std::max<qsizetype>(0, position - 2));
    qsizetype restart = sequenceBoundaryBefore(source, std::max<qsizetype>(0, agreed - 2 * needleLength - 2));
    const auto firstEndingAfter = std::upper_bound(before.begin(), before.end(), restart,
        [](qsizetype at, const MatchRange &match) { return at < match.start + match.length; });
    if (firstEndingAfter != before.end() && firstEndingAfter->start < restart)
        restart = firstEndingAfter->start;
    matches = before.first(firstEndingAfter - before.begin());

    // Past the edit, a point no old match straddles; the old matches from there on.
    QList<MatchRange>::const_iterator rest = before.end();
    const auto isKnown = [&](qsizetype next) {
        if (next < position + added + 2)
            return false;
        const qsizetype old = next - shift;
        const auto from = std::lower_bound(before.begin(), before.end(), old,
            [](const MatchRange &match, qsizetype at) { return match.start < at; });
        if (from != before.begin() && (from - 1)->start + (from - 1)->length > old)
            return false;
        rest = from;
        return true;
    };
    const qsizetype stopped = scanMatches(source, *needle, restart, matches, isKnown);
    if (stopped < after.size()) {
        matches.reserve(matches.size() + (before.end() - rest));
        for (auto match = rest; match != before.end(); ++match)
            matches.append({match->start + shift, match->length});
    }
    return matches;
}

std::optional<qsizetype> currentMatch(qsizetype matchCount, qsizetype currentMatchIndex)
{
    if (matchCount <= 0)
        return std::nullopt;
    return std::clamp<qsizetype>(currentMatchIndex, 0, matchCount - 1);
}

qsizetype selectNextMatch(qsizetype matchCount, qsizetype currentMatchIndex)
{
    const std::optional<qsizetype> current = currentMatch(matchCount, currentMatchIndex);
    if (!current)
        return currentMatchIndex;
    return *current + 1 < matchCount ? *current + 1 : 0;
}

qsizetype selectPreviousMatch(qsizetype matchCount, qsizetype currentMatchIndex)
{
    const std::optional<qsizetype> current = currentMatch(matchCount, currentMatchIndex);
    if (!current)
        return currentMatchIndex;
    return *current > 0 ? *current - 1 : matchCount - 1;
}

} // namespace ruvo
