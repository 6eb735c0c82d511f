/*
 * Holds done and redoable steps in one vector split by an index: recording cuts off the tail and
 * then grows or adds a step, while undo and redo only move the index. Nothing here edits the text;
 * takeUndo and takeRedo hand out a reference that lasts until the vector next changes.
 */
#include "editor/TextUndoStack.h"

namespace ruvo {

namespace {

// Whether a keystroke's change continues the step before it.
bool continues(const TextUndoStack::Step &step, const TextChange &change, TextUndoStack::Kind kind)
{
    if (!step.open || step.kind != kind || step.changes.empty())
        return false;
    const TextChange &last = step.changes.back();
    // Typing "ab" at 5 is continued by an insertion at 7. After a removal at 5, removing one unit
    // at 4 (4 + 1 = 5) or at 5 continues it.
    if (kind == TextUndoStack::Kind::Typing)
        return change.removed.isEmpty() && change.position == last.position + last.inserted.size();
    // Backspace removes before the last removal, Delete at the same place.
    return change.inserted.isEmpty() && last.inserted.isEmpty()
           && (change.position + change.removed.size() == last.position || change.position == last.position);
}

} // namespace

void TextUndoStack::record(const TextChange &change, Kind kind, const QString &name, TextSelection before,
                           TextSelection after)
{
    m_steps.resize(m_done);
    if (kind != Kind::Other && name.isEmpty() && !m_steps.empty() && continues(m_steps.back(), change, kind)) {
        m_steps.back().changes.push_back(change);
        m_steps.back().after = after;
        return;
    }
    if (!m_steps.empty())
        m_steps.back().open = false;
    m_steps.push_back({name, kind, {change}, before, after, kind != Kind::Other && name.isEmpty()});
    m_done = m_steps.size();
}

void TextUndoStack::extendLast(const TextChange &change, TextSelection after)
{
    // After an undo the last stored step is not a done one, so the change is ignored.
    if (m_done == 0 || m_done != m_steps.size())
        return;
    m_steps.back().changes.push_back(change);
    m_steps.back().after = after;
}

void TextUndoStack::closeStep()
{
    if (!m_steps.empty())
        m_steps.back().open = false;
}

void TextUndoStack::clear()
{
    m_steps.clear();
    m_done = 0;
}

const TextUndoStack::Step &TextUndoStack::takeUndo()
{
    // Needs canUndo(): at zero the unsigned index would wrap. Closing the step keeps keystrokes
    // after a later redo from joining it.
    Step &step = m_steps[--m_done];
    step.open = false;
    return step;
}

const TextUndoStack::Step &TextUndoStack::takeRedo()
{
    return m_steps[m_done++];
}

} // namespace ruvo
