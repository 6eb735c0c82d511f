#pragma once

#include "text/TextEdit.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace ruvo {

// Where a position in a text stands after `edit`: before the edit it stays,
// after the removed text it moves by the change of length, inside the
// removed text it goes to the edit's start.
constexpr qsizetype followedPosition(qsizetype position, const TextEdit &edit)
{
    if (position <= edit.position)
        return position;
    if (position >= edit.position + edit.removed)
        return position + edit.added - edit.removed;
    return edit.position;
}

// Moves ascending, non-overlapping ranges (anything with `start` and `end`)
// with an edit. Text typed inside a range extends it; text typed at either
// edge stays outside; a range whose text was removed disappears.
template <typename Range>
void followEdit(std::vector<Range> &ranges, const TextEdit &edit)
{
    const qsizetype removedEnd = edit.position + edit.removed;
    const qsizetype delta = edit.added - edit.removed;
    auto first = std::partition_point(ranges.begin(), ranges.end(),
                                      [&](const Range &r) { return r.end <= edit.position; });
    auto out = first;
    for (auto it = first; it != ranges.end(); ++it) {
        Range range = *it;
        const qsizetype start = range.start < edit.position ? range.start
                                : range.start >= removedEnd ? range.start + delta
                                                            : edit.position + edit.added;
        const qsizetype end = range.end <= edit.position ? range.end
                              : range.end >= removedEnd ? range.end + delta
                                                        : edit.position;
        if (end > start) {
            range.start = start;
            range.end = end;
            *out++ = range;
        }
    }
    ranges.erase(out, ranges.end());
}

// Ranges that belong to one revision of a text and follow its edits. An edit
// moves them only when it was made to their revision, so ranges already given
// for the new text, or left from another text, never move twice or wrongly,
// whatever the lengths of the edit.
template <typename Range>
class FollowingRanges {
public:
    const std::vector<Range> &ranges() const { return m_ranges; }
    quint64 revision() const { return m_revision; }
    bool isEmpty() const { return m_ranges.empty(); }

    void assign(std::vector<Range> ranges, quint64 revision)
    {
        m_ranges = std::move(ranges);
        m_revision = revision;
    }

    // `edit` made `revision` out of the revision before it. False when these
    // ranges belong to another revision: they stay as they are.
    bool follow(const TextEdit &edit, quint64 revision)
    {
        if (m_revision + 1 != revision)
            return false;
        followEdit(m_ranges, edit);
        m_revision = revision;
        return true;
    }

private:
    std::vector<Range> m_ranges;
    quint64 m_revision = 0;
};

} // namespace ruvo
