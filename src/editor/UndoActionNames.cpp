#include "editor/UndoActionNames.h"

#include <QTextDocument>

#include <algorithm>

namespace ruvo {

UndoActionNames::UndoActionNames(QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    connect(document, &QTextDocument::undoCommandAdded, this, &UndoActionNames::stepAdded);
    // Emitted once an edit, undo or redo is complete, after undoCommandAdded:
    // the undo count read then is where the next step will start.
    connect(document, &QTextDocument::contentsChange, this, &UndoActionNames::undoCountMoved);
    // Emitted mid-edit too, so only used to notice an emptied history.
    // (availableRedoSteps() counts one short in Qt 6.4: isRedoAvailable() is used.)
    connect(document, &QTextDocument::undoAvailable, this, &UndoActionNames::historyMayBeEmpty);
    connect(document, &QTextDocument::redoAvailable, this, &UndoActionNames::historyMayBeEmpty);
    m_undoCount = document->availableUndoSteps();
}

void UndoActionNames::stepAdded()
{
    // A new step starts where the undo count stood before it and drops every
    // step that could still have been redone from there.
    const int end = m_document->availableUndoSteps();
    const int start = std::min(m_undoCount, end - 1);
    const auto stale = std::upper_bound(m_steps.begin(), m_steps.end(), start,
                                        [](int position, const Step &step) { return position < step.end; });
    m_steps.erase(stale, m_steps.end());
    m_steps.push_back({end, m_pendingName});
    m_pendingName.clear();
    m_undoCount = end;
}

void UndoActionNames::undoCountMoved()
{
    if (m_document)
        m_undoCount = m_document->availableUndoSteps();
}

void UndoActionNames::historyMayBeEmpty()
{
    // replacing the text or clearing the stacks leaves nothing to undo or redo
    if (m_document && m_document->availableUndoSteps() == 0 && !m_document->isRedoAvailable()) {
        m_steps.clear();
        m_undoCount = 0;
    }
}

QString UndoActionNames::undoName() const
{
    if (!m_document)
        return {};
    const int current = m_document->availableUndoSteps();
    const auto step = std::lower_bound(m_steps.begin(), m_steps.end(), current,
                                       [](const Step &step, int position) { return step.end < position; });
    return step != m_steps.end() && step->end == current ? step->name : QString();
}

QString UndoActionNames::redoName() const
{
    if (!m_document || !m_document->isRedoAvailable())
        return {};
    const int current = m_document->availableUndoSteps();
    const auto step = std::upper_bound(m_steps.begin(), m_steps.end(), current,
                                       [](int position, const Step &step) { return position < step.end; });
    return step != m_steps.end() ? step->name : QString();
}

} // namespace ruvo
