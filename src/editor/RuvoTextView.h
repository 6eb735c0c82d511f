#pragma once

#include "editor/LineEdit.h"
#include "platform/CommandResponder.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include <functional>

namespace ruvo {

class UndoActionNames;

// The editor's text view: plain text only, with a Tab key that can insert
// spaces, Return that can copy the line's indentation, and Shift Right/Left
// of whole lines as single undo steps.
class RuvoTextView : public QPlainTextEdit, public CommandResponder {
    Q_OBJECT

public:
    explicit RuvoTextView(QWidget *parent = nullptr);

    // Settings pushed in by the editor; the defaults are those of a fresh
    // configuration (tab width 4, tabs rather than spaces, no auto-indent).
    int tabWidth() const { return m_tabWidth; }
    void setTabWidth(int tabWidth);
    bool tabInsertsSpaces() const { return m_tabInsertsSpaces; }
    void setTabInsertsSpaces(bool on) { m_tabInsertsSpaces = on; }
    bool autoIndent() const { return m_autoIndent; }
    void setAutoIndent(bool on) { m_autoIndent = on; }
    void setEditorFont(const QFont &font) { setFont(font); }

    // The text exactly as the document holds it: unlike toPlainText(), no-break
    // spaces and line separators are kept.
    QString text() const;
    // Replaces the whole text from outside: starts a new undo history and
    // emits no textDidChange, so the new text is not taken for a user edit.
    void replaceText(const QString &text);

    void insertTab();
    void insertNewline();
    // Both line commands need an editable view.
    bool canShiftRight() const { return !isReadOnly(); }
    bool canShiftLeft() const { return !isReadOnly(); }
    // Performs the edit as one undo step named `actionName`, then selects the
    // replaced lines. Does nothing in a read-only view.
    void applyLineEdit(const LineEdit &edit, const QString &actionName);

    // The name of the step Undo or Redo would take back ("Shift Right"), empty
    // for plain typing or when there is nothing to undo or redo.
    QString undoActionName() const;
    QString redoActionName() const;

    // What the line-number ruler needs to paint the visible lines only.
    QTextBlock firstVisibleTextBlock() const { return firstVisibleBlock(); }
    // The block's rectangle in viewport coordinates.
    QRectF blockRectInViewport(const QTextBlock &block) const;
    // Room at the viewport's left for the ruler, in device-independent pixels.
    // Room beside the text: the ruler's at the left, the find bar's at the top.
    void setViewportInsets(int left, int top);
    int leftViewportMargin() const { return viewportMargins().left(); }
    int topViewportMargin() const { return viewportMargins().top(); }

    void shiftRight();
    void shiftLeft();

    // The Edit menu's commands: the standard ones and the line commands,
    // with Undo and Redo titled after the step they take.
    bool respondsTo(CommandId command) const override;
    bool canPerform(CommandId command) const override;
    void perform(CommandId command) override;
    QString title(CommandId command, const QString &menuTitle) const override;

signals:
    // Every change of the text by the user (typing, paste, the line commands,
    // undo and redo), never for replaceText.
    void textDidChange();
    void editorFontChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    using LineEditMaker = std::function<std::optional<LineEdit>(QStringView text, TextRange selection)>;
    void runLineCommand(const LineEditMaker &makeEdit, const QString &actionName);
    QString textBetween(int from, int to) const;
    void updateTabStopDistance();

    int m_tabWidth = 4;
    bool m_tabInsertsSpaces = false;
    bool m_autoIndent = false;
    bool m_replacingText = false;
    UndoActionNames *m_undoNames = nullptr;
};

} // namespace ruvo
