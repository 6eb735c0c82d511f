#include "document/SearchMatches.h"

#include "document/FoldedSlice.h"
#include "text/TextStorage.h"

#include <algorithm>
#include <cstring>

namespace ruvo {
namespace {

using Units = FoldedUnits;

// The text is folded a slice at a time, so a large file never needs a whole
// folded copy at once and each slice stays in cache while it is searched.
constexpr qsizetype kSliceUnits = 16 * 1024;


// One contiguous run of the text's units, which is all the folding reads at
// once: the whole string, or a few chunks of the storage copied together.
struct TextWindow {
    const char16_t *units = nullptr;
    qsizetype start = 0; // the text position of units[0]
    qsizetype size = 0;

    qsizetype end() const { return start + size; }
};

// A run of one-byte units (Latin-1).
struct Latin1Window {
    const char *bytes = nullptr;
    qsizetype size = 0;
};

class StringSource {
public:
    explicit StringSource(const QString &text)
        : m_window{reinterpret_cast<const char16_t *>(text.constData()), 0, text.size()}
    {
    }

    qsizetype size() const { return m_window.size; }
    TextWindow window(qsizetype, qsizetype) const { return m_window; }
    std::optional<Latin1Window> latin1Window(qsizetype, qsizetype) const { return std::nullopt; }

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
    // next call. One-byte chunks are widened into it.
    TextWindow window(qsizetype from, qsizetype to)
    {
        from = std::max<qsizetype>(0, from);
        to = std::min(size(), to);
        const qsizetype first = m_text.chunkAt(from);
        const qsizetype firstStart = m_text.chunkStart(first);
        const TextStorage::ChunkText firstChunk = m_text.chunkText(first);
        if (!firstChunk.isLatin1 && to <= firstStart + firstChunk.size())
            return {reinterpret_cast<const char16_t *>(firstChunk.utf16.utf16()), firstStart, firstChunk.size()};
        m_buffer.resize(size_t(to - from));
        qsizetype filled = 0;
        for (qsizetype index = first; filled < to - from; ++index) {
            const TextStorage::ChunkText chunk = m_text.chunkText(index);
            const qsizetype offset = index == first ? from - firstStart : 0;
            const qsizetype n = std::min(chunk.size() - offset, to - from - filled);
            char16_t *out = m_buffer.data() + filled;
            if (chunk.isLatin1) {
                const auto *bytes = reinterpret_cast<const uchar *>(chunk.latin1.data()) + offset;
                for (qsizetype i = 0; i < n; ++i)
                    out[i] = bytes[i];
            } else {
                std::memcpy(out, chunk.utf16.utf16() + offset, size_t(n) * sizeof(char16_t));
            }
            filled += n;
        }
        return {m_buffer.data(), from, to - from};
    }

    // The bytes of [from, to) when every chunk there holds one byte per
    // unit, else none; valid until the next call.
    std::optional<Latin1Window> latin1Window(qsizetype from, qsizetype to)
    {
        const qsizetype first = m_text.chunkAt(from);
        const qsizetype firstStart = m_text.chunkStart(first);
        const TextStorage::ChunkText firstChunk = m_text.chunkText(first);
        if (!firstChunk.isLatin1)
            return std::nullopt;
        if (to <= firstStart + firstChunk.size())
            return Latin1Window{firstChunk.latin1.data() + (from - firstStart), to - from};
        m_bytes.resize(size_t(to - from));
        qsizetype filled = 0;
        for (qsizetype index = first; filled < to - from; ++index) {
            const TextStorage::ChunkText chunk = m_text.chunkText(index);
            if (!chunk.isLatin1)
                return std::nullopt;
            const qsizetype offset = index == first ? from - firstStart : 0;
            const qsizetype n = std::min(chunk.size() - offset, to - from - filled);
            std::memcpy(m_bytes.data() + filled, chunk.latin1.data() + offset, size_t(n));
            filled += n;
        }
        return Latin1Window{m_bytes.data(), to - from};
    }

private:
    const TextStorage &m_text;
    Units m_buffer;
    std::vector<char> m_bytes;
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

// The last combining-sequence boundary at or before `position`.
template <typename Source>
qsizetype sequenceBoundaryBefore(Source &source, qsizetype position)
{
    for (qsizetype span = 64;; span *= 2) {
        const TextWindow window = source.window(position - span, position + 2);
        // Two units of the window before a position tell a boundary there.
        const qsizetype lowest = window.start == 0 ? 0 : window.start + 2;
        for (qsizetype at = position; at >= lowest; --at) {
            if (at == 0 || isSequenceBoundary(window.units, window.size, at - window.start))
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
    const bool asciiNeedle = std::all_of(needle.begin(), needle.end(), [](char16_t unit) { return unit < 0x80; });
    while (begin < length) {
        // One-byte text is searched as it is held, when its caseless form is
        // the ASCII one: every unit a sequence of its own, folding to one
        // unit. Only ß folds to more than one ASCII unit.
        if (asciiNeedle) {
            const qsizetype end = std::min(length, begin + sliceUnits);
            // The unit at `end` shows that no sequence runs on past it.
            if (const std::optional<Latin1Window> window = source.latin1Window(begin, std::min(length, end + 1));
                window && !std::memchr(window->bytes, 0xDF, size_t(end - begin))) {
                const qsizetype size = end - begin;
                qsizetype from = 0;
                while (const std::optional<qsizetype> hit = findAsciiCaseless(window->bytes, size, from, needle)) {
                    matches.append({begin + *hit, needleLength});
                    from = *hit + needleLength;
                }
                if (end == length)
                    break;
                if (wholeText && begin == 0)
                    matches.reserve(std::min(matches.size() * length / end * 9 / 8, length / 8));
                begin += std::max(from, size - (needleLength - 1));
                if (known(begin))
                    return begin;
                continue;
            }
        }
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
