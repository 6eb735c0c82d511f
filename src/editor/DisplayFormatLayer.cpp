#include "editor/DisplayFormatLayer.h"

#include "platform/Appearance.h"

#include <QEvent>
#include <QHash>
#include <QPalette>
#include "editor/RuvoTextView.h"

#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace ruvo {

namespace {

// A match as followEdit moves it, with its place in the list.
struct BackgroundRange {
    qsizetype start;
    qsizetype end;
    qsizetype index;
};

// Moves ascending, non-overlapping ranges with an edit that replaced
// `removed` units at `position` by `added` units. Text typed inside a range
// extends it; text typed at either edge stays outside; a range whose text was
// removed disappears.
template<typename Range>
void followEdit(std::vector<Range> &ranges, qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype removedEnd = position + removed;
    const qsizetype delta = added - removed;
    auto first = std::partition_point(ranges.begin(), ranges.end(),
                                      [&](const Range &r) { return r.end <= position; });
    auto out = first;
    for (auto it = first; it != ranges.end(); ++it) {
        Range range = *it;
        const qsizetype start = range.start < position ? range.start
                                : range.start >= removedEnd ? range.start + delta
                                                            : position + added;
        const qsizetype end = range.end <= position ? range.end
                              : range.end >= removedEnd ? range.end + delta
                                                        : position;
        if (end > start) {
            range.start = start;
            range.end = end;
            *out++ = range;
        }
    }
    ranges.erase(out, ranges.end());
}

// The ranges of a sorted, non-overlapping list that meet [from, to).
template<typename Range>
auto rangesMeeting(const std::vector<Range> &ranges, qsizetype from, qsizetype to)
{
    auto first = std::partition_point(ranges.begin(), ranges.end(),
                                      [&](const Range &r) { return r.end <= from; });
    auto last = std::partition_point(first, ranges.end(), [&](const Range &r) { return r.start < to; });
    return std::pair{first, last};
}

} // namespace

DisplayFormatLayer *DisplayFormatLayer::of(RuvoTextView *view)
{
    return view ? view->formatLayer() : nullptr;
}

SyntaxHighlighter::TokenPainter DisplayFormatLayer::syntaxPainter(RuvoTextView *view)
{
    return [view = QPointer<RuvoTextView>(view)](const QList<SyntaxToken> &tokens, qsizetype textLength) {
        if (DisplayFormatLayer *layer = of(view))
            layer->setSyntaxTokens(tokens, textLength);
    };
}

DisplayFormatLayer::DisplayFormatLayer(RuvoTextView *view)
    : QObject(view), m_view(view), m_dark(isDarkAppearance(view->palette()))
{
    view->installEventFilter(this);
    connect(view, &RuvoTextView::contentsChange, this, &DisplayFormatLayer::onContentsChange);
}

qsizetype DisplayFormatLayer::textSize() const
{
    return m_view ? m_view->textStorage().size() : 0;
}

void DisplayFormatLayer::setSyntaxTokens(const QList<SyntaxToken> &tokens, qsizetype textLength)
{
    if (tokens.isEmpty() && m_foregrounds.empty()) {
        m_foregroundsTextSize = textSize(); // no colours before, none now: nothing to lay out again
        return;
    }
    m_foregrounds.clear();
    m_syntaxColors.clear();
    QHash<SyntaxColor, int> colorIndex;
    for (const SyntaxToken &token : tokens) {
        if (token.length <= 0 || token.end() > textLength)
            continue;
        if (!m_foregrounds.empty() && token.start < m_foregrounds.back().end)
            continue; // tokens never overlap; keep the lookups below sound if one did
        auto found = colorIndex.constFind(token.color);
        if (found == colorIndex.constEnd()) {
            found = colorIndex.insert(token.color, int(m_syntaxColors.size()));
            m_syntaxColors.push_back(token.color);
        }
        m_foregrounds.push_back({token.start, token.end(), *found});
    }
    m_foregroundsTextSize = textSize();
    invalidate();
}

void DisplayFormatLayer::setMatches(const QList<MatchRange> &matches, qsizetype current, const MatchColors &colors)
{
    // The same list (shared, or equal) with the same look: nothing to lay out again.
    if (matches == m_matches && current == m_currentMatch && colors == m_matchColors
        && m_matchesTextSize == textSize())
        return;
    m_matches = matches;
    m_currentMatch = current;
    m_matchColors = colors;
    m_matchesTextSize = textSize();
    invalidate();
}

bool DisplayFormatLayer::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a view being destroyed still sends events (focus, hide)
    // but is no longer a RuvoTextView, so it must not be looked at as one.
    const QEvent::Type type = event->type();
    if (type != QEvent::PaletteChange && type != QEvent::ApplicationPaletteChange)
        return false;
    if (watched != static_cast<QObject *>(m_view.data()))
        return false;
    if (type == QEvent::PaletteChange)
        refreshAppearance();
    else // the view takes on the new application palette after this event
        QTimer::singleShot(0, this, [this] { refreshAppearance(); });
    return false;
}

void DisplayFormatLayer::onContentsChange(qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype newSize = textSize();
    const qsizetype oldSize = newSize - added + removed;
    // A layer already replaced for the new text (by someone reacting to this
    // same change before us) must not move again.
    if (m_foregroundsTextSize == oldSize) {
        followEdit(m_foregrounds, position, removed, added);
        m_foregroundsTextSize = newSize;
    }
    if (m_matchesTextSize == oldSize && !m_matches.isEmpty()) {
        // Moved as ranges with ends; the current match keeps its place in the list.
        std::vector<BackgroundRange> ranges;
        ranges.reserve(size_t(m_matches.size()));
        for (qsizetype i = 0; i < m_matches.size(); ++i)
            ranges.push_back({m_matches[i].start, m_matches[i].start + m_matches[i].length, i});
        followEdit(ranges, position, removed, added);
        QList<MatchRange> moved;
        moved.reserve(qsizetype(ranges.size()));
        qsizetype current = -1;
        for (const BackgroundRange &range : ranges) {
            if (range.index == m_currentMatch)
                current = moved.size();
            moved.append({range.start, range.end - range.start});
        }
        m_matches = moved;
        m_currentMatch = current;
        m_matchesTextSize = newSize;
    }
}

void DisplayFormatLayer::invalidate()
{
    if (m_view)
        m_view->refreshFormats();
}

bool DisplayFormatLayer::refreshAppearance()
{
    if (!m_view)
        return false;
    const bool dark = isDarkAppearance(m_view->palette());
    if (dark == m_dark)
        return false;
    m_dark = dark;
    invalidate(); // the same ranges, the other colour of each pair: no rescan
    return true;
}

QList<QTextLayout::FormatRange> DisplayFormatLayer::formats(qsizetype start, qsizetype end) const
{
    QList<QTextLayout::FormatRange> formats;
    auto add = [&](qsizetype from, qsizetype to, const QTextCharFormat &format) {
        from = std::max(from, start);
        to = std::min(to, end);
        if (to > from)
            formats.append({int(from - start), int(to - from), format});
    };

    const auto [firstForeground, endForeground] = rangesMeeting(m_foregrounds, start, end);
    for (auto it = firstForeground; it != endForeground; ++it) {
        const SyntaxColor &pair = m_syntaxColors[size_t(it->color)];
        QTextCharFormat format;
        format.setForeground((m_dark ? pair.dark : pair.light).toQColor());
        add(it->start, it->end, format);
    }
    // A foreground and a background over the same text merge into one look.
    const qsizetype textLength = textSize();
    auto match = std::partition_point(m_matches.cbegin(), m_matches.cend(),
                                      [start](const MatchRange &m) { return m.start + m.length <= start; });
    for (; match != m_matches.cend() && match->start < end; ++match) {
        if (match->start < 0 || match->length <= 0 || match->start + match->length > textLength)
            continue;
        QTextCharFormat format;
        const bool isCurrent = match - m_matches.cbegin() == m_currentMatch;
        format.setBackground(isCurrent ? m_matchColors.current : m_matchColors.other);
        if (m_matchColors.text.isValid())
            format.setForeground(m_matchColors.text);
        add(match->start, match->start + match->length, format);
    }
    return formats;
}

} // namespace ruvo
