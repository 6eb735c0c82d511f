// The find bar's search against a naive one. The naive search tries every
// pair of combining-sequence boundaries and compares the caseless forms
// (NFD, full case folding, NFD) of the two whole strings, which is slow but
// leaves no room for the shortcuts the real search takes.
//
// Input bytes pick characters from a table of the cases that matter (case
// pairs that change length, canonical equivalents, marks of several classes,
// jamo, joiners); a byte from 0xF0 up takes the next two bytes as one raw
// UTF-16 unit instead, lone surrogates included. The first byte gives the
// length of the search string.
//
// The same search then runs over the text cut into small chunks, and after a
// few edits (drawn from a generator seeded with the input) the matches kept
// up to date by updateMatches must equal a full search of the edited text.
#include "document/SearchMatches.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace ruvo;

namespace {

// Texts stay far below the length at which the real search folds a single
// combining sequence in pieces; the naive search folds it whole.
constexpr qsizetype kMaxTextUnits = 200;

constexpr char32_t kAlphabet[] = {
    U'a', U'A', U'b', U'e', U'E', U's', U'S', U'k', U'i', U'I', U'f', U' ', U'\n', U'x',
    0x00E9, 0x00C9, 0x0301, 0x0323, 0x0316, 0x0307, 0x0345, 0x0344, 0x00DF, 0x1E9E, 0xFB01, 0xFB03,
    0x0130, 0x0131, 0x212A, 0x212B, 0x00C5, 0x030A, 0x03A3, 0x03C2, 0x03C3, 0x0390, 0x1F80, 0x1FB3,
    0x1E9B, 0x1100, 0x1112, 0x1161, 0x11A8, 0x11AB, 0xAC00, 0xD55C, 0xD558, 0xFF21, 0xFF41,
    0x200C, 0x200D, 0x1F469, 0x1F4BB, 0x0F73, 0x0F71, 0x0F72, 0x05B8, 0x05B7, 0x0E33, 0x1D15E,
    0x0149, 0x01F0, 0x0587,
};

QString decode(const uint8_t *data, size_t size, size_t &i, qsizetype count)
{
    QString out;
    while (i < size && out.size() < count) {
        const uint8_t byte = data[i++];
        if (byte >= 0xF0 && i + 1 < size) {
            out += QChar(char16_t(data[i] << 8 | data[i + 1]));
            i += 2;
        } else {
            const char32_t c = kAlphabet[byte % std::size(kAlphabet)];
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

std::u16string icu(const std::u16string &in, int32_t (*transform)(const std::u16string &, char16_t *, int32_t, UErrorCode *))
{
    std::u16string out(in.size() * 4 + 16, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = transform(in, out.data(), int32_t(out.size()), &error);
    if (U_FAILURE(error))
        abort();
    out.resize(size_t(length));
    return out;
}

std::u16string caseless(QStringView text)
{
    const auto nfd = [](const std::u16string &in, char16_t *out, int32_t capacity, UErrorCode *error) {
        const UNormalizer2 *normalizer = unorm2_getNFDInstance(error);
        return unorm2_normalize(normalizer, in.data(), int32_t(in.size()), out, capacity, error);
    };
    const auto fold = [](const std::u16string &in, char16_t *out, int32_t capacity, UErrorCode *error) {
        return u_strFoldCase(out, capacity, in.data(), int32_t(in.size()), U_FOLD_CASE_DEFAULT, error);
    };
    const std::u16string units(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    return icu(icu(icu(units, nfd), fold), nfd);
}

// Whether c belongs to the combining sequence that previous ends: marks,
// anything with a combining class, joiners, and jamo that continue a syllable.
bool continues(UChar32 previous, UChar32 c)
{
    if (u_getCombiningClass(c) != 0 || (U_GET_GC_MASK(c) & U_GC_M_MASK) || c == 0x200C || c == 0x200D)
        return true;
    const int before = u_getIntPropertyValue(previous, UCHAR_HANGUL_SYLLABLE_TYPE);
    switch (u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE)) {
    case U_HST_VOWEL_JAMO:
        return before == U_HST_LEADING_JAMO || before == U_HST_VOWEL_JAMO || before == U_HST_LV_SYLLABLE;
    case U_HST_TRAILING_JAMO:
        return before == U_HST_VOWEL_JAMO || before == U_HST_TRAILING_JAMO || before == U_HST_LV_SYLLABLE
            || before == U_HST_LVT_SYLLABLE;
    default:
        return false;
    }
}

QList<qsizetype> boundaries(const QString &text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const auto length = int32_t(text.size());
    QList<qsizetype> result{0};
    UChar32 previous = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (start > 0 && !continues(previous, c))
            result.append(start);
        previous = c;
    }
    if (length > 0)
        result.append(length);
    return result;
}

QList<MatchRange> naiveMatches(const QString &text, const QString &search)
{
    const std::u16string target = caseless(search);
    const QList<qsizetype> cuts = boundaries(text);
    QList<MatchRange> matches;
    qsizetype from = 0;
    for (qsizetype s = 0; s < cuts.size(); ++s) {
        if (cuts[s] < from)
            continue;
        for (qsizetype e = s + 1; e < cuts.size(); ++e) {
            const std::u16string form = caseless(QStringView(text).sliced(cuts[s], cuts[e] - cuts[s]));
            if (form == target) {
                matches.append({cuts[s], cuts[e] - cuts[s]});
                from = cuts[e];
                break;
            }
            if (form.size() >= target.size())
                break;
        }
    }
    return matches;
}

void report(const char *what, const QList<MatchRange> &matches)
{
    fprintf(stderr, "%s:", what);
    for (const MatchRange &m : matches)
        fprintf(stderr, " (%lld, %lld)", static_cast<long long>(m.start), static_cast<long long>(m.length));
    fprintf(stderr, "\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    size_t i = 1;
    const QString search = decode(data, size, i, 1 + data[0] % 8);
    const QString text = decode(data, size, i, kMaxTextUnits);

    const QList<MatchRange> expected = naiveMatches(text, search);
    const QList<MatchRange> found = findMatches(text, search);
    if (found != expected) {
        fprintf(stderr, "search: %s\ntext: %s\n", qPrintable(QString(search.toUtf8().toPercentEncoding())),
                qPrintable(QString(text.toUtf8().toPercentEncoding())));
        report("findMatches", found);
        report("naive", expected);
        abort();
    }

    uint32_t seed = 2166136261u;
    for (size_t k = 0; k < size; ++k)
        seed = (seed ^ data[k]) * 16777619u;
    std::minstd_rand random(seed);
    const auto below = [&](qsizetype bound) { return qsizetype(random() % uint32_t(bound)); };

    TextStorage storage(text, 1 + below(8));
    if (findMatches(storage, search) != expected) {
        report("chunked findMatches", findMatches(storage, search));
        report("naive", expected);
        abort();
    }
    QList<MatchRange> matches = expected;
    for (int step = 0; step < 8; ++step) {
        const qsizetype position = below(storage.size() + 1);
        const qsizetype removed = below(std::min<qsizetype>(storage.size() - position, 4) + 1);
        QString added;
        for (qsizetype n = below(4); n > 0; --n) {
            const char32_t c = kAlphabet[below(qsizetype(std::size(kAlphabet)))];
            added += QString::fromUcs4(&c, 1);
        }
        storage = storage.replaced(position, removed, added);
        matches = updateMatches(matches, storage, position, removed, added.size(), search);
        const QList<MatchRange> full = findMatches(storage.toString(), search);
        if (matches != full) {
            fprintf(stderr, "search: %s\nedited text: %s\nedit: %lld, -%lld, +%lld\n",
                    qPrintable(QString(search.toUtf8().toPercentEncoding())),
                    qPrintable(QString(storage.toString().toUtf8().toPercentEncoding())),
                    static_cast<long long>(position), static_cast<long long>(removed),
                    static_cast<long long>(added.size()));
            report("updateMatches", matches);
            report("full search", full);
            abort();
        }
    }
    return 0;
}
