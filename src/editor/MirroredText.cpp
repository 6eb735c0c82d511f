#include "editor/MirroredText.h"

#include <algorithm>

namespace ruvo {

namespace {

// Everything QTextCursor::insertText turns into a block separator.
bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// The units of the break starting at `position`: 2 for "\r\n".
qsizetype breakLength(const QString &text, qsizetype position)
{
    return text[position] == u'\r' && position + 1 < text.size() && text[position + 1] == u'\n' ? 2 : 1;
}

// Replaying a long list would cost more than the copy it saves.
constexpr qsizetype kMaxReplayedEdits = 64;

} // namespace

void MirroredText::reset(const QString &text)
{
    m_text = text;
    m_previous.clear();
    m_sincePrevious.clear();
    m_hiddenCRs.clear();
    for (qsizetype at = text.indexOf(u'\r'); at >= 0; at = text.indexOf(u'\r', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == u'\n')
            m_hiddenCRs.push_back(at);
    }

    m_newLineBreak = QStringLiteral("\n");
    const auto firstBreak = std::find_if(text.cbegin(), text.cend(), isBreak);
    if (firstBreak != text.cend() && *firstBreak == u'\r')
        m_newLineBreak = text.mid(firstBreak - text.cbegin(), breakLength(text, firstBreak - text.cbegin()));
}

qsizetype MirroredText::toViewPosition(qsizetype textPosition) const
{
    textPosition = std::clamp<qsizetype>(textPosition, 0, m_text.size());
    const auto before = std::lower_bound(m_hiddenCRs.begin(), m_hiddenCRs.end(), textPosition);
    return textPosition - (before - m_hiddenCRs.begin());
}

qsizetype MirroredText::toTextPosition(qsizetype viewPosition) const
{
    viewPosition = std::clamp<qsizetype>(viewPosition, 0, viewLength());
    // The i-th hidden "\r" sits at view position m_hiddenCRs[i] - i; count
    // those before viewPosition.
    qsizetype low = 0;
    qsizetype high = qsizetype(m_hiddenCRs.size());
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (m_hiddenCRs[size_t(middle)] - middle < viewPosition)
            low = middle + 1;
        else
            high = middle;
    }
    return viewPosition + low;
}

bool MirroredText::applyViewEdit(qsizetype position, qsizetype removed, QStringView added)
{
    position = std::clamp<qsizetype>(position, 0, viewLength());
    const qsizetype viewEnd = std::clamp<qsizetype>(position + removed, position, viewLength());
    qsizetype from = toTextPosition(position);
    qsizetype to = toTextPosition(viewEnd);

    // Leave alone what is the same at either end, breaks of any kind
    // matching the view's separator, so untouched lines keep their breaks.
    qsizetype first = 0;
    while (first < added.size() && from < to) {
        const QChar unit = added[first];
        if (unit == QChar::ParagraphSeparator && isBreak(m_text[from]))
            from += breakLength(m_text, from);
        else if (!isBreak(m_text[from]) && m_text[from] == unit)
            ++from;
        else
            break;
        ++first;
    }
    qsizetype last = added.size();
    while (last > first && to > from) {
        const QChar unit = added[last - 1];
        const QChar old = m_text[to - 1];
        if (unit == QChar::ParagraphSeparator && isBreak(old))
            to -= (old == u'\n' && to - 2 >= from && m_text[to - 2] == u'\r') ? 2 : 1;
        else if (!isBreak(old) && old == unit)
            --to;
        else
            break;
        --last;
    }
    if (first == last && from == to)
        return false;

    QString replacement;
    replacement.reserve(last - first);
    for (QChar unit : added.sliced(first, last - first)) {
        if (unit == QChar::ParagraphSeparator)
            replacement += m_newLineBreak;
        else
            replacement += unit;
    }
    prepareInPlaceEdit();
    replace(from, to - from, replacement);
    // The later boundary first: a fix there does not move the earlier one.
    keepBreaksApart(from + replacement.size());
    keepBreaksApart(from);
    return true;
}

void MirroredText::prepareInPlaceEdit()
{
    if (m_text.isDetached())
        return; // nobody else holds it: edit it where it is
    if (m_previous.isDetached()) {
        for (const Replacement &edit : std::as_const(m_sincePrevious))
            m_previous.replace(edit.position, edit.length, edit.text);
        m_text.swap(m_previous);
    } else {
        // The copy made by the next replace; this one may be free next time.
        m_previous = m_text;
    }
    m_sincePrevious.clear();
}

void MirroredText::replace(qsizetype position, qsizetype length, const QString &text)
{
    m_text.replace(position, length, text);
    if (!m_previous.isNull()) {
        if (m_sincePrevious.size() < kMaxReplayedEdits) {
            m_sincePrevious.append({position, length, text});
        } else {
            m_previous.clear();
            m_sincePrevious.clear();
        }
    }

    const auto removedFrom = std::lower_bound(m_hiddenCRs.begin(), m_hiddenCRs.end(), position);
    const auto removedTo = std::lower_bound(removedFrom, m_hiddenCRs.end(), position + length);
    const auto after = m_hiddenCRs.erase(removedFrom, removedTo);
    const qsizetype delta = text.size() - length;
    for (auto it = after; it != m_hiddenCRs.end(); ++it)
        *it += delta;
    std::vector<qsizetype> inserted;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            inserted.push_back(position + i);
    }
    m_hiddenCRs.insert(after, inserted.begin(), inserted.end());
}

// A lone "\r" followed by a "\n" would be read as one "\r\n" break, merging
// two lines of the view. Writing that "\r" as "\r\n" keeps both.
void MirroredText::keepBreaksApart(qsizetype position)
{
    if (position <= 0 || position >= m_text.size())
        return;
    if (m_text[position - 1] != u'\r' || m_text[position] != u'\n')
        return;
    if (std::binary_search(m_hiddenCRs.begin(), m_hiddenCRs.end(), position - 1))
        return;
    replace(position - 1, 1, QStringLiteral("\r\n"));
}

} // namespace ruvo
