#include "markdown/MatchEmphasis.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace ruvo {

namespace {

// The document's text at its own positions. What lies between blocks (block
// and frame markers) reads as a paragraph separator, which no search typed
// on one line can match, so no match runs from one block into the next.
QString displayedText(const QTextDocument &document)
{
    QString text(document.characterCount(), QChar::ParagraphSeparator);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString blockText = block.text();
        std::copy(blockText.cbegin(), blockText.cend(), text.begin() + block.position());
    }
    return text;
}

} // namespace

void MatchEmphasis::reset(QTextDocument *document)
{
    m_document = document;
    m_saved.clear();
    m_matches.clear();
    m_windowStart = m_windowEnd = 0;
    const PreviewSearch search = std::exchange(m_search, {});
    setSearch(search);
}

std::optional<qsizetype> MatchEmphasis::current() const
{
    if (!m_search.current)
        return std::nullopt;
    return currentMatch(m_matches.size(), *m_search.current);
}

void MatchEmphasis::setSearch(const PreviewSearch &search)
{
    if (!m_document)
        return;
    const bool sameText = search.text == m_search.text;
    m_search = search;
    if (!sameText)
        m_matches = search.text.isEmpty() ? QList<MatchRange>{} : findMatches(displayedText(*m_document), search.text);
    const qsizetype around = current().value_or(0);
    emphasizeWindow(std::max<qsizetype>(0, around - kWindow / 4));
}

void MatchEmphasis::emphasizeFrom(int position)
{
    const auto first = std::lower_bound(m_matches.cbegin(), m_matches.cend(), position,
                                        [](const MatchRange &match, int p) { return match.start + match.length <= p; });
    const qsizetype index = first - m_matches.cbegin();
    if (index >= m_matches.size() || (index >= m_windowStart && index + kWindow / 2 <= m_windowEnd)
        || (index >= m_windowStart && m_windowEnd == m_matches.size()))
        return;
    emphasizeWindow(std::max<qsizetype>(0, index - kWindow / 4));
}

// Every change goes into one edit block: the document lays out the blocks
// touched once, not once per match.
void MatchEmphasis::emphasizeWindow(qsizetype start)
{
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(it->format);
    }
    m_saved.clear();

    m_windowStart = std::min(start, m_matches.size());
    m_windowEnd = std::min(m_windowStart + kWindow, m_matches.size());
    const std::optional<qsizetype> currentIndex = current();
    for (qsizetype i = m_windowStart; i < m_windowEnd; ++i) {
        const MatchRange &match = m_matches[i];
        const int begin = int(match.start);
        const int end = int(match.start + match.length);
        // Each character of the match keeps its own format to go back to.
        for (int p = begin; p < end; ++p) {
            cursor.setPosition(p + 1);
            const QTextCharFormat format = cursor.charFormat();
            if (!m_saved.isEmpty() && m_saved.last().position + m_saved.last().length == p
                && m_saved.last().format == format)
                ++m_saved.last().length;
            else
                m_saved.append({p, 1, format});
        }
        QTextCharFormat emphasis;
        emphasis.setFontWeight(QFont::Bold);
        emphasis.setBackground(i == currentIndex ? m_search.currentColor : m_search.otherColor);
        if (m_search.textColor.isValid())
            emphasis.setForeground(m_search.textColor);
        cursor.setPosition(begin);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(emphasis);
    }
    cursor.endEditBlock();
}

} // namespace ruvo
