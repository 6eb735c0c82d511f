#include "editor/DisplayFormatLayer.h"

#include "platform/Appearance.h"

#include <QEvent>
#include <QHash>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace ruvo {

namespace {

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

DisplayFormatLayer *DisplayFormatLayer::of(QPlainTextEdit *view)
{
    if (!view)
        return nullptr;
    if (auto *existing = view->findChild<DisplayFormatLayer *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new DisplayFormatLayer(view);
}

SyntaxHighlighter::TokenPainter DisplayFormatLayer::syntaxPainter(QPlainTextEdit *view)
{
    return [view = QPointer<QPlainTextEdit>(view)](const QList<SyntaxToken> &tokens, qsizetype textLength) {
        if (DisplayFormatLayer *layer = of(view))
            layer->setSyntaxTokens(tokens, textLength);
    };
}

DisplayFormatLayer::DisplayFormatLayer(QPlainTextEdit *view)
    : QObject(view), m_view(view), m_dark(isDarkAppearance(view->palette()))
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    attachDocument();
}

void DisplayFormatLayer::attachDocument()
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = m_view->document();
    connect(m_document, &QTextDocument::contentsChange, this, &DisplayFormatLayer::onContentsChange);
    m_blockVersions.assign(size_t(m_document->blockCount()), 0);
}

void DisplayFormatLayer::setSyntaxTokens(const QList<SyntaxToken> &tokens, qsizetype textLength)
{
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
    m_foregroundsTextSize = m_document ? m_document->characterCount() : -1;
    invalidateAllBlocks();
}

void DisplayFormatLayer::setMatchHighlights(const QList<MatchHighlight> &matches)
{
    m_backgrounds.clear();
    const qsizetype textLength = m_document ? m_document->characterCount() - 1 : 0;
    for (const MatchHighlight &match : matches) {
        const qsizetype end = match.start + match.length;
        if (match.start < 0 || match.length <= 0 || end > textLength)
            continue;
        m_backgrounds.push_back({match.start, end, match.color, match.textColor});
    }
    std::stable_sort(m_backgrounds.begin(), m_backgrounds.end(),
                     [](const BackgroundRange &a, const BackgroundRange &b) { return a.start < b.start; });
    // Matches never overlap; drop any that would, so block lookups stay sound.
    m_backgrounds.erase(std::unique(m_backgrounds.begin(), m_backgrounds.end(),
                                    [](const BackgroundRange &kept, const BackgroundRange &next) {
                                        return next.start < kept.end;
                                    }),
                        m_backgrounds.end());
    m_backgroundsTextSize = m_document ? m_document->characterCount() : -1;
    invalidateAllBlocks();
}

void DisplayFormatLayer::applyAll()
{
    if (m_view && m_view->document() != m_document)
        attachDocument();
    refreshAppearance();
    if (m_document)
        applyBlocks(0, m_document->blockCount() - 1);
}

bool DisplayFormatLayer::eventFilter(QObject *watched, QEvent *event)
{
    // Look at the type first: while the view is being destroyed it still
    // sends events (focus, hide) but is no longer a QPlainTextEdit.
    const QEvent::Type type = event->type();
    if (type != QEvent::Paint && type != QEvent::PaletteChange && type != QEvent::ApplicationPaletteChange)
        return false;
    if (!m_view)
        return false;
    if (watched == m_view) {
        if (type == QEvent::PaletteChange) {
            refreshAppearance();
        } else if (type == QEvent::ApplicationPaletteChange) {
            // The view takes on the new application palette after this event.
            QTimer::singleShot(0, this, [this] { refreshAppearance(); });
        }
    } else if (type == QEvent::Paint && watched == m_view->viewport()) {
        if (m_view->document() != m_document) {
            // Ranges of another document mean nothing here.
            m_foregrounds.clear();
            m_backgrounds.clear();
            attachDocument();
        }
        refreshAppearance();
        const QWidget *viewport = m_view->viewport();
        const int first = m_view->cursorForPosition(QPoint(0, 0)).blockNumber();
        const int last = m_view->cursorForPosition(QPoint(viewport->width(), viewport->height())).blockNumber();
        applyBlocks(first, last);
    }
    return false;
}

void DisplayFormatLayer::onContentsChange(int position, int removed, int added)
{
    const qsizetype newSize = m_document->characterCount();
    const qsizetype oldSize = newSize - added + removed;
    // An equal count is also what a format-only change reports: keep the
    // ranges where they are rather than drop colours that are still right.
    if (removed != added) {
        // A layer already replaced for the new text (by someone reacting to
        // this same change before us) must not move again.
        if (m_foregroundsTextSize == oldSize) {
            followEdit(m_foregrounds, position, removed, added);
            m_foregroundsTextSize = newSize;
        }
        if (m_backgroundsTextSize == oldSize) {
            followEdit(m_backgrounds, position, removed, added);
            m_backgroundsTextSize = newSize;
        }
    }

    // Blocks after the edit keep their text and formats; only their numbers move.
    const int blockCount = m_document->blockCount();
    QTextBlock first = m_document->findBlock(position);
    if (!first.isValid())
        first = m_document->lastBlock();
    QTextBlock last = m_document->findBlock(position + added);
    if (!last.isValid())
        last = m_document->lastBlock();
    const qsizetype firstNumber = first.blockNumber();
    const qsizetype delta = blockCount - qsizetype(m_blockVersions.size());
    const auto after = m_blockVersions.begin()
                       + std::min<qsizetype>(firstNumber + 1, qsizetype(m_blockVersions.size()));
    if (delta > 0)
        m_blockVersions.insert(after, size_t(delta), 0);
    else if (delta < 0)
        m_blockVersions.erase(after, after + std::min<qsizetype>(-delta, m_blockVersions.end() - after));
    m_blockVersions.resize(size_t(blockCount), 0);
    for (qsizetype n = firstNumber; n <= last.blockNumber(); ++n)
        m_blockVersions[size_t(n)] = 0;
}

void DisplayFormatLayer::invalidateAllBlocks()
{
    ++m_version;
    if (m_view)
        m_view->viewport()->update();
}

bool DisplayFormatLayer::refreshAppearance()
{
    if (!m_view)
        return false;
    const bool dark = isDarkAppearance(m_view->palette());
    if (dark == m_dark)
        return false;
    m_dark = dark;
    invalidateAllBlocks(); // the same ranges, the other colour of each pair: no rescan
    return true;
}

void DisplayFormatLayer::applyBlocks(int firstBlockNumber, int lastBlockNumber)
{
    if (!m_document || firstBlockNumber < 0)
        return;
    if (m_blockVersions.size() != size_t(m_document->blockCount()))
        m_blockVersions.assign(size_t(m_document->blockCount()), 0);
    int dirtyFrom = -1;
    int dirtyTo = -1;
    int number = firstBlockNumber;
    for (QTextBlock block = m_document->findBlockByNumber(firstBlockNumber);
         block.isValid() && number <= lastBlockNumber; block = block.next(), ++number) {
        if (m_blockVersions[size_t(number)] == m_version)
            continue;
        m_blockVersions[size_t(number)] = m_version;
        if (applyBlock(block)) {
            if (dirtyFrom < 0)
                dirtyFrom = block.position();
            dirtyTo = block.position() + block.length();
        }
    }
    // One call per batch: new formats only show once the blocks are laid out again.
    if (dirtyFrom >= 0)
        m_document->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

bool DisplayFormatLayer::applyBlock(const QTextBlock &block)
{
    const qsizetype blockStart = block.position();
    const qsizetype blockEnd = blockStart + block.length();
    QList<QTextLayout::FormatRange> formats;

    auto add = [&](qsizetype start, qsizetype end, const QTextCharFormat &format) {
        const qsizetype from = std::max(start, blockStart);
        const qsizetype to = std::min(end, blockEnd);
        formats.append({int(from - blockStart), int(to - from), format});
    };

    const auto [firstForeground, endForeground] = rangesMeeting(m_foregrounds, blockStart, blockEnd);
    for (auto it = firstForeground; it != endForeground; ++it) {
        const SyntaxColor &pair = m_syntaxColors[size_t(it->color)];
        QTextCharFormat format;
        format.setForeground((m_dark ? pair.dark : pair.light).toQColor());
        add(it->start, it->end, format);
    }
    // A foreground and a background over the same text merge into one look.
    const auto [firstBackground, endBackground] = rangesMeeting(m_backgrounds, blockStart, blockEnd);
    for (auto it = firstBackground; it != endBackground; ++it) {
        QTextCharFormat format;
        format.setBackground(it->color);
        if (it->textColor.isValid())
            format.setForeground(it->textColor);
        add(it->start, it->end, format);
    }

    QTextLayout *layout = block.layout();
    if (!layout || layout->formats() == formats)
        return false;
    layout->setFormats(formats);
    return true;
}

} // namespace ruvo
