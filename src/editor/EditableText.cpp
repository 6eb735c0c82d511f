#include "editor/EditableText.h"

#include "editor/FollowingRanges.h"
#include "text/LineBreaks.h"

#include <algorithm>

namespace ruvo {

namespace {

// Up to this length a stretch of text is copied; beyond it, it shares the
// chunks of the text it comes from.
constexpr qsizetype kCopiedUnits = TextStorage::defaultChunkSize;

// The first "\r\n" or "\r" of a text decides how new breaks are written.
QString firstBreakStyle(const TextStorage &text)
{
    if (text.lineCount() < 2)
        return QStringLiteral("\n");
    const QString first = text.mid(text.lineEnd(0), text.lineStart(1) - text.lineEnd(0));
    return first.startsWith(u'\r') ? first : QStringLiteral("\n");
}

TextStorage textOf(const QString &text)
{
    return text.isEmpty() ? TextStorage() : TextStorage(text);
}

// [position, position + length) of `text` as a text of its own.
TextStorage slice(const TextStorage &text, qsizetype position, qsizetype length)
{
    if (length <= kCopiedUnits)
        return textOf(text.mid(position, length));
    const qsizetype end = position + length;
    return text.replaced(end, text.size() - end, {}).replaced(0, position, {});
}

// `text` with [position, position + length) replaced by `inserted`.
TextStorage spliced(const TextStorage &text, qsizetype position, qsizetype length, const TextStorage &inserted)
{
    // A short text goes into the chunks around it, so undoing many small
    // steps leaves no trail of small chunks.
    if (inserted.size() <= kCopiedUnits)
        return text.replaced(position, length, inserted.toString());
    const TextStorage front = text.replaced(position, text.size() - position, {});
    const TextStorage back = text.replaced(0, position + length, {});
    return TextStorage::joined(TextStorage::joined(front, inserted), back);
}

} // namespace

void EditableText::reset(const TextStorage &text)
{
    m_text = text;
    ++m_revision;
    m_newLineBreak = firstBreakStyle(m_text);
    m_undo.clear();
    m_selection = {};
}

bool EditableText::setSelection(qsizetype anchor, qsizetype position)
{
    const qsizetype size = m_text.size();
    const TextSelection selection{std::clamp<qsizetype>(anchor, 0, size), std::clamp<qsizetype>(position, 0, size)};
    m_undo.closeStep();
    if (selection == m_selection)
        return false;
    m_selection = selection;
    return true;
}

QString EditableText::selectedText() const
{
    return m_text.mid(m_selection.start(), m_selection.end() - m_selection.start());
}

QString EditableText::withNewLineBreaks(const QString &text) const
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c.unicode())) {
            result += c;
            continue;
        }
        if (i + 1 < text.size() && isCrLf(c.unicode(), text[i + 1].unicode()))
            ++i;
        result += m_newLineBreak;
    }
    return result;
}

void EditableText::apply(qsizetype position, const TextStorage &removed, const TextStorage &inserted)
{
    m_text = spliced(m_text, position, removed.size(), inserted);
    ++m_revision;
    if (m_listener)
        m_listener(TextChange{position, removed, inserted}, m_revision);
}

bool EditableText::replace(qsizetype position, qsizetype length, QString inserted, TextUndoStack::Kind kind,
                           const QString &actionName, bool extendStep)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    length = std::clamp<qsizetype>(length, 0, m_text.size() - position);
    // A lone "\r" meeting a "\n" would read as one "\r\n" break and merge two
    // lines the user sees apart: that "\r" is written as "\r\n".
    const qsizetype after = position + length;
    if (position > 0 && m_text.at(position - 1) == u'\r'
        && (inserted.startsWith(u'\n') || (inserted.isEmpty() && after < m_text.size() && m_text.at(after) == u'\n')))
        inserted.prepend(u'\n');
    if (inserted.endsWith(u'\r') && after < m_text.size() && m_text.at(after) == u'\n')
        inserted.append(u'\n');
    if (length == 0 && inserted.isEmpty())
        return false;

    const TextSelection before = m_selection;
    const TextChange change{position, slice(m_text, position, length), textOf(inserted)};
    apply(change.position, change.removed, change.inserted);
    const qsizetype caret = position + inserted.size();
    m_selection = {caret, caret};
    if (extendStep)
        m_undo.extendLast(change, m_selection);
    else
        m_undo.record(change, kind, actionName, before, m_selection);
    return true;
}

bool EditableText::insertText(const QString &text)
{
    if (m_readOnly)
        return false;
    const QString inserted = withNewLineBreaks(text);
    if (inserted.isEmpty() && m_selection.isEmpty())
        return false;
    const bool typing = !inserted.isEmpty() && inserted.size() <= 2 && !inserted.contains(m_newLineBreak);
    return replace(m_selection.start(), m_selection.end() - m_selection.start(), inserted,
                   typing ? TextUndoStack::Kind::Typing : TextUndoStack::Kind::Other);
}

bool EditableText::insertTextOver(qsizetype start, qsizetype end, const QString &text)
{
    if (m_readOnly)
        return false;
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    m_selection = {start, std::clamp<qsizetype>(end, start, m_text.size())};
    return insertText(text);
}

bool EditableText::insertTab()
{
    return insertText(indentUnit(m_tabWidth, m_tabInsertsSpaces));
}

bool EditableText::insertNewline()
{
    if (m_readOnly)
        return false;
    QString inserted = m_newLineBreak;
    const qsizetype start = m_selection.start();
    if (m_autoIndent) {
        // the line of the selection's start, read alone so a Return in a
        // large document copies nothing else
        const qsizetype line = m_text.lineAt(start);
        inserted += leadingIndentation(m_text.lineText(line), start - m_text.lineStart(line));
    }
    replace(start, m_selection.end() - start, inserted, TextUndoStack::Kind::Other);
    m_undo.closeStep();
    return true;
}

bool EditableText::deleteSelection()
{
    if (m_readOnly || m_selection.isEmpty())
        return false;
    return replace(m_selection.start(), m_selection.end() - m_selection.start(), QString(),
                   TextUndoStack::Kind::Other);
}

bool EditableText::deleteRange(qsizetype from, qsizetype to)
{
    if (m_readOnly || to <= from)
        return false;
    return replace(from, to - from, QString(), TextUndoStack::Kind::Deleting);
}

bool EditableText::drop(qsizetype at, const QString &text, bool moveSelection)
{
    if (m_readOnly)
        return false;
    at = std::clamp<qsizetype>(at, 0, m_text.size());
    const TextSelection source = m_selection;
    if (moveSelection && at >= source.start() && at <= source.end())
        return false;
    m_selection = {at, at};
    if (!replace(at, 0, withNewLineBreaks(text), TextUndoStack::Kind::Other))
        return false;
    TextEdit dropped{at, 0, m_selection.position - at};
    if (moveSelection) {
        // The original goes in the same undo step; the dropped text moves
        // with its removal.
        const TextEdit removal{followedPosition(source.start(), dropped), source.end() - source.start(), 0};
        replace(removal.position, removal.removed, QString(), TextUndoStack::Kind::Other, {}, true);
        dropped.position = followedPosition(dropped.position, removal);
    }
    m_selection = {dropped.position, dropped.position + dropped.added};
    return true;
}

bool EditableText::shiftRight()
{
    const QString unit = indentUnit(m_tabWidth, m_tabInsertsSpaces);
    return runLineCommand([&unit](QStringView lines, TextRange selection) { return shiftRightEdit(lines, selection, unit); },
                          QStringLiteral("Shift Right"));
}

bool EditableText::shiftLeft()
{
    const int width = m_tabWidth;
    return runLineCommand([width](QStringView lines, TextRange selection) { return shiftLeftEdit(lines, selection, width); },
                          QStringLiteral("Shift Left"));
}

bool EditableText::runLineCommand(const LineCommand &command, const QString &actionName)
{
    if (m_readOnly)
        return false;
    // Only the lines the selection touches are read: the edit never reaches
    // beyond them.
    const qsizetype start = m_selection.start();
    const qsizetype end = m_selection.end();
    const qsizetype from = m_text.lineStart(m_text.lineAt(start));
    const qsizetype lastLine = m_text.lineAt(end);
    const qsizetype to = lastLine + 1 < m_text.lineCount() ? m_text.lineStart(lastLine + 1) : m_text.size();
    const QString lines = m_text.mid(from, to - from);

    std::optional<LineReplacement> replacement = command(lines, TextRange{start - from, end - start});
    if (!replacement)
        return false;
    replacement->range.location += from;
    replacement->selection.location += from;
    return applyLineReplacement(*replacement, actionName);
}

bool EditableText::applyLineReplacement(const LineReplacement &replacement, const QString &actionName)
{
    if (m_readOnly)
        return false;
    replace(replacement.range.location, replacement.range.length, replacement.replacement,
            TextUndoStack::Kind::Other, actionName);
    m_selection = {replacement.selection.location, replacement.selection.end()};
    return true;
}

bool EditableText::undo()
{
    if (!m_undo.canUndo())
        return false;
    const TextUndoStack::Step &step = m_undo.takeUndo();
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change)
        apply(change->position, change->inserted, change->removed);
    m_selection = step.before;
    return true;
}

bool EditableText::redo()
{
    if (!m_undo.canRedo())
        return false;
    const TextUndoStack::Step &step = m_undo.takeRedo();
    for (const TextChange &change : step.changes)
        apply(change.position, change.removed, change.inserted);
    m_selection = step.after;
    return true;
}

} // namespace ruvo
