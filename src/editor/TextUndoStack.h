#pragma once

#include "text/TextEdit.h"
#include "text/TextStorage.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace ruvo {

// One replacement of the text: `removed` at `position` became `inserted`.
// Both are text values of their own, slices sharing the chunks of the text
// they came from, so a step that deleted a large selection holds no copy.
struct TextChange {
    qsizetype position = 0;
    TextStorage removed;
    TextStorage inserted;

    TextEdit edit() const { return {position, removed.size(), inserted.size()}; }
};

// The caret and the other end of the selection.
struct TextSelection {
    qsizetype anchor = 0;
    qsizetype position = 0;

    qsizetype start() const { return std::min(anchor, position); }
    qsizetype end() const { return std::max(anchor, position); }
    bool isEmpty() const { return anchor == position; }
    friend bool operator==(const TextSelection &, const TextSelection &) = default;
};

// The undo history of one editable text. A step is one or more changes taken
// back together, with the name the Edit menu shows ("Shift Right"; empty for
// typing). Typing merges into the step before it while the characters follow
// one another, as deleting does, so Undo takes back a run of keystrokes;
// anything else closes the step.
class TextUndoStack {
public:
    enum class Kind { Typing, Deleting, Other };

    struct Step {
        QString name;
        Kind kind = Kind::Other;
        std::vector<TextChange> changes; // in the order they were made
        TextSelection before;
        TextSelection after;
        bool open = false; // a following keystroke may still join it
    };

    // Drops every step that could have been redone.
    void record(const TextChange &change, Kind kind, const QString &name, TextSelection before,
                TextSelection after);
    // Adds a change to the newest step (one command made of several changes).
    void extendLast(const TextChange &change, TextSelection after);
    // The next change starts a step of its own.
    void closeStep();
    void clear();

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    QString undoName() const { return canUndo() ? m_steps[m_done - 1].name : QString(); }
    QString redoName() const { return canRedo() ? m_steps[m_done].name : QString(); }

    // The step to take back or to make again; the stack moves past it.
    const Step &takeUndo();
    const Step &takeRedo();

private:
    std::vector<Step> m_steps;
    size_t m_done = 0; // steps before this index are done
};

} // namespace ruvo
