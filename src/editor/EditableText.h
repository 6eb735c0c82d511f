#pragma once

#include "editor/LineCommands.h"
#include "editor/TextUndoStack.h"
#include "text/TextStorage.h"

#include <QString>

#include <functional>

namespace ruvo {

// The text a person edits, without the view that shows it: the storage, the
// selection, the undo history, the line-break style new breaks are written
// in, and the edits of typing, Tab, Return, deleting, dropping and the line
// commands. Every change of the text raises the revision by one and goes to
// the listener, so what keeps positions in the text (the view's layouts and
// top line, the display colours) can follow it. Where an edit depends on how
// the text is laid out (what one Backspace takes, where a click falls), the
// view works out the positions and hands them in. Positions are UTF-16
// offsets into the text exactly as the file holds it.
class EditableText {
public:
    // Told of each change of the text, with the revision it made, as soon as
    // the text holds it.
    using Listener = std::function<void(const TextChange &change, quint64 revision)>;

    const TextStorage &storage() const { return m_text; }
    // Raised by every change of the text, a new text from outside included.
    quint64 revision() const { return m_revision; }
    void setListener(Listener listener) { m_listener = std::move(listener); }

    // A new text from outside: a new undo history, the caret at the start.
    // The listener is not told; the revision still moves on.
    void reset(const TextStorage &text);
    // What a line break typed or pasted is written as: the text's first break
    // when that is "\r\n" or "\r", else "\n".
    QString newLineBreak() const { return m_newLineBreak; }

    // Defaults of a fresh configuration: tab width 4, tabs rather than
    // spaces, no auto-indent.
    int tabWidth() const { return m_tabWidth; }
    void setTabWidth(int tabWidth) { m_tabWidth = std::max(1, tabWidth); }
    bool tabInsertsSpaces() const { return m_tabInsertsSpaces; }
    void setTabInsertsSpaces(bool on) { m_tabInsertsSpaces = on; }
    bool autoIndent() const { return m_autoIndent; }
    void setAutoIndent(bool on) { m_autoIndent = on; }
    // The edits below are refused while read-only (undo and redo are not:
    // whoever offers them asks first).
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The selection; an empty one is the caret.
    TextSelection selection() const { return m_selection; }
    // Cut to the text. The caret moved, so typing after it is a new undo
    // step. False when the selection stays as it was.
    bool setSelection(qsizetype anchor, qsizetype position);
    QString selectedText() const;

    // The edits a person makes. Each replaces the selection (or what it
    // names), is one undo step (typing and deleting merge with the step
    // before while they run on), leaves the caret or selection where the
    // edit puts it, and is false when it changed nothing: refused in a
    // read-only text, or nothing to do.
    //
    // Text typed or pasted: its line breaks are written as newLineBreak().
    bool insertText(const QString &text);
    // The same over [start, end) instead of the selection (an input method
    // replacing text next to the caret).
    bool insertTextOver(qsizetype start, qsizetype end, const QString &text);
    // Tab: one tab, or tab-width spaces (a fixed count, not up to the next stop).
    bool insertTab();
    // Return: a break, and with auto-indent the indentation of the line.
    bool insertNewline();
    bool deleteSelection();
    // [from, to) as Backspace or Delete takes it; the view knows how far one
    // keystroke reaches.
    bool deleteRange(qsizetype from, qsizetype to);
    // Dropped text at `at`, selected afterwards; with `moveSelection` the
    // selection it was dragged from goes in the same step. Refused onto the
    // dragged selection itself.
    bool drop(qsizetype at, const QString &text, bool moveSelection);
    // Shift Right and Left: the lines the selection touches, the replaced
    // lines selected afterwards.
    bool shiftRight();
    bool shiftLeft();
    // A line command's replacement as one undo step named `actionName`.
    bool applyLineReplacement(const LineReplacement &replacement, const QString &actionName);

    bool canUndo() const { return m_undo.canUndo(); }
    bool canRedo() const { return m_undo.canRedo(); }
    // The name of the step Undo or Redo would take back ("Shift Right"),
    // empty for typing or when there is nothing to take back.
    QString undoName() const { return m_undo.undoName(); }
    QString redoName() const { return m_undo.redoName(); }
    bool undo();
    bool redo();

private:
    using LineCommand = std::function<std::optional<LineReplacement>(QStringView lines, TextRange selection)>;

    bool replace(qsizetype position, qsizetype length, QString inserted, TextUndoStack::Kind kind,
                 const QString &actionName = {}, bool extendStep = false);
    void apply(qsizetype position, const TextStorage &removed, const TextStorage &inserted);
    QString withNewLineBreaks(const QString &text) const;
    bool runLineCommand(const LineCommand &command, const QString &actionName);

    TextStorage m_text;
    quint64 m_revision = 0;
    Listener m_listener;
    TextUndoStack m_undo;
    TextSelection m_selection;
    QString m_newLineBreak = QStringLiteral("\n");
    int m_tabWidth = 4;
    bool m_tabInsertsSpaces = false;
    bool m_autoIndent = false;
    bool m_readOnly = false;
};

} // namespace ruvo
