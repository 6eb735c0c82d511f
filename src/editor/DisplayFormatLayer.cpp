#include "editor/DisplayFormatLayer.h"

#include "platform/Appearance.h"

#include <QEvent>
#include <QHash>
#include <QPalette>
#include "editor/RuvoTextView.h"

#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace ruvo {

namespace {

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
    return [view = QPointer<RuvoTextView>(view)](const QList<SyntaxToken> &tokens, qsizetype textLength,
                                                 qsizetype from, qsizetype to) {
        DisplayFormatLayer *layer = of(view);
        if (!layer)
            return;
        if (from <= 0 && to >= textLength)
            layer->setSyntaxTokens(tokens, textLength);
        else
            layer->replaceSyntaxTokens(tokens, textLength, from, to);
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

quint64 DisplayFormatLayer::textRevision() const
{
    return m_view ? m_view->textRevision() : 0;
}

void DisplayFormatLayer::setSyntaxTokens(const QList<SyntaxToken> &tokens, qsizetype textLength)
{
    // The highlighter hands over tokens of the text the view shows now.
    if (tokens.isEmpty() && m_foregrounds.isEmpty()) {
        m_foregrounds.assign({}, textRevision()); // no colours before, none now: nothing to lay out again
        return;
    }
    std::vector<ForegroundRange> foregrounds;
    foregrounds.reserve(size_t(tokens.size()));
    m_syntaxColors.clear();
    appendForegrounds(foregrounds, tokens, textLength);
    m_foregrounds.assign(std::move(foregrounds), textRevision());
    invalidate();
}

void DisplayFormatLayer::replaceSyntaxTokens(const QList<SyntaxToken> &tokens, qsizetype textLength, qsizetype from,
                                             qsizetype to)
{
    // Colours left from another text are not kept around new ones.
    const bool keep = m_foregrounds.revision() == textRevision();
    if (!keep)
        m_syntaxColors.clear();
    const std::vector<ForegroundRange> &old = m_foregrounds.ranges();
    std::vector<ForegroundRange> foregrounds;
    foregrounds.reserve((keep ? old.size() : 0) + size_t(tokens.size()));
    if (keep) {
        for (auto it = old.begin(); it != old.end() && it->start < from; ++it)
            foregrounds.push_back({it->start, std::min(it->end, from), it->color});
    }
    appendForegrounds(foregrounds, tokens, textLength);
    if (keep) {
        for (auto it = rangesMeeting(old, to, std::numeric_limits<qsizetype>::max()).first; it != old.end(); ++it)
            foregrounds.push_back({std::max(it->start, to), it->end, it->color});
    }
    m_foregrounds.assign(std::move(foregrounds), textRevision());
    invalidate();
}

void DisplayFormatLayer::appendForegrounds(std::vector<ForegroundRange> &into, const QList<SyntaxToken> &tokens,
                                           qsizetype textLength)
{
    QHash<SyntaxColor, int> colorIndex;
    for (size_t i = 0; i < m_syntaxColors.size(); ++i)
        colorIndex.insert(m_syntaxColors[i], int(i));
    for (const SyntaxToken &token : tokens) {
        if (token.length <= 0 || token.end() > textLength)
            continue;
        if (!into.empty() && token.start < into.back().end)
            continue; // tokens never overlap; keep the lookups below sound if one did
        auto found = colorIndex.constFind(token.color);
        if (found == colorIndex.constEnd()) {
            found = colorIndex.insert(token.color, int(m_syntaxColors.size()));
            m_syntaxColors.push_back(token.color);
        }
        into.push_back({token.start, token.end(), *found});
    }
}

void DisplayFormatLayer::setMatches(const QList<MatchRange> &matches, qsizetype current, const MatchColors &colors)
{
    // The same list (shared, or equal) for the same text with the same look:
    // nothing to lay out again.
    if (current == m_currentMatch && colors == m_matchColors && showsMatches(matches))
        return;
    std::vector<BackgroundRange> ranges;
    ranges.reserve(size_t(matches.size()));
    for (qsizetype i = 0; i < matches.size(); ++i)
        ranges.push_back({matches[i].start, matches[i].start + matches[i].length, i});
    m_matches.assign(std::move(ranges), textRevision());
    m_currentMatch = current;
    m_matchColors = colors;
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
    // Sets given for the new text already (by someone who heard of this
    // change first) belong to its revision and stay where they are.
    const TextEdit edit{position, removed, added};
    const quint64 revision = textRevision();
    m_foregrounds.follow(edit, revision);
    m_matches.follow(edit, revision);
}

bool DisplayFormatLayer::showsMatches(const QList<MatchRange> &matches) const
{
    const std::vector<BackgroundRange> &shown = m_matches.ranges();
    if (m_matches.revision() != textRevision() || qsizetype(shown.size()) != matches.size())
        return false;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const BackgroundRange &range = shown[size_t(i)];
        if (range.index != i || range.start != matches[i].start || range.end != matches[i].start + matches[i].length)
            return false;
    }
    return true;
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

    const auto [firstForeground, endForeground] = rangesMeeting(m_foregrounds.ranges(), start, end);
    for (auto it = firstForeground; it != endForeground; ++it) {
        const SyntaxColor &pair = m_syntaxColors[size_t(it->color)];
        QTextCharFormat format;
        format.setForeground((m_dark ? pair.dark : pair.light).toQColor());
        add(it->start, it->end, format);
    }
    // A foreground and a background over the same text merge into one look.
    const qsizetype textLength = textSize();
    const auto [firstMatch, endMatch] = rangesMeeting(m_matches.ranges(), start, end);
    for (auto match = firstMatch; match != endMatch; ++match) {
        if (match->start < 0 || match->end > textLength)
            continue;
        QTextCharFormat format;
        format.setBackground(match->index == m_currentMatch ? m_matchColors.current : m_matchColors.other);
        if (m_matchColors.text.isValid())
            format.setForeground(m_matchColors.text);
        add(match->start, match->end, format);
    }
    return formats;
}

} // namespace ruvo
