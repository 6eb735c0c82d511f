#include "document/FoldedSlice.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvo {
namespace {

using Units = FoldedUnits;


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

} // namespace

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

namespace {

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

} // namespace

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

// Candidates are positions where both the first and the last unit match,
// eight at a time.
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

// Candidates are positions where both the first and the last byte match in
// either case, sixteen at a time.
std::optional<qsizetype> findAsciiCaseless(const char *haystack, qsizetype length, qsizetype from, const Units &needle)
{
    const auto needleLength = qsizetype(needle.size());
    const auto *text = reinterpret_cast<const uchar *>(haystack);
    const auto upper = [](char16_t unit) { return char16_t(unit >= u'a' && unit <= u'z' ? unit - 32 : unit); };
    const auto matchesAt = [&](qsizetype at) {
        for (qsizetype i = 0; i < needleLength; ++i) {
            if (asciiLower(text[at + i]) != needle[size_t(i)])
                return false;
        }
        return true;
    };
    qsizetype at = from;
#if defined(__SSE2__)
    const __m128i firstLower = _mm_set1_epi8(char(needle.front()));
    const __m128i firstUpper = _mm_set1_epi8(char(upper(needle.front())));
    const __m128i lastLower = _mm_set1_epi8(char(needle.back()));
    const __m128i lastUpper = _mm_set1_epi8(char(upper(needle.back())));
    for (; at + needleLength - 1 + 16 <= length; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + needleLength - 1));
        const __m128i firsts = _mm_or_si128(_mm_cmpeq_epi8(heads, firstLower), _mm_cmpeq_epi8(heads, firstUpper));
        const __m128i lasts = _mm_or_si128(_mm_cmpeq_epi8(tails, lastLower), _mm_cmpeq_epi8(tails, lastUpper));
        for (auto candidates = unsigned(_mm_movemask_epi8(_mm_and_si128(firsts, lasts))); candidates != 0;
             candidates &= candidates - 1) {
            const qsizetype candidate = at + __builtin_ctz(candidates);
            if (matchesAt(candidate))
                return candidate;
        }
    }
#endif
    for (; at + needleLength <= length; ++at) {
        if (matchesAt(at))
            return at;
    }
    return std::nullopt;
}

bool isSequenceBoundary(const char16_t *text, qsizetype length, qsizetype position)
{
    if (position <= 0 || position >= length)
        return true;
    if (U16_IS_TRAIL(text[position]) && U16_IS_LEAD(text[position - 1]))
        return false;
    UChar32 before;
    qsizetype back = position;
    U16_PREV(text, 0, back, before);
    UChar32 c;
    qsizetype next = position;
    U16_NEXT(text, next, length, c);
    return !continuesSequence(before, c);
}

namespace {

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

} // namespace

FoldedSlice::FoldedSlice() = default;
FoldedSlice::~FoldedSlice() = default;

void FoldedSlice::fold(const char16_t *text, qsizetype length, qsizetype begin, qsizetype end)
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

std::optional<qsizetype> FoldedSlice::textOffsetAt(qsizetype k) const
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

qsizetype FoldedSlice::sequenceStartAt(qsizetype k) const
{
    const Piece *piece = pieceAtOrBefore(k);
    if (!piece)
        return m_begin + k;
    if (k < piece->folded + piece->foldedLength)
        return piece->text;
    return piece->text + piece->textLength + (k - piece->folded - piece->foldedLength);
}

const FoldedSlice::Piece *FoldedSlice::pieceAtOrBefore(qsizetype k) const
{
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), k,
                                        [](qsizetype value, const Piece &piece) { return value < piece.folded; });
    return after == m_pieces.begin() ? nullptr : &*(after - 1);
}

void FoldedSlice::reserve(qsizetype written, qsizetype extra, qsizetype remaining)
{
    const auto needed = size_t(written + extra + remaining);
    if (m_units.size() < needed)
        m_units.resize(std::max(needed, m_units.size() * 2));
}

inline qsizetype FoldedSlice::foldSimpleRun(CharacterTable &table, const char16_t *text, qsizetype length, qsizetype i,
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

inline void FoldedSlice::foldSequence(CharacterTable &table, const char16_t *text, qsizetype length, qsizetype &i,
                                      qsizetype &written)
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
            if (!m_folder)
                m_folder = std::make_unique<CaselessFolder>();
            m_folder->append({text + from, size_t(to - from)}, m_scratch);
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

} // namespace ruvo
