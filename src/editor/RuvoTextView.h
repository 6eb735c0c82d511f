#pragma once

#include "editor/EditableText.h"
#include "editor/TextLayoutCache.h"
#include "platform/CommandResponder.h"
#include "text/TextStorage.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextCursor>

#include <optional>
#include <utility>

class QMenu;
class QMimeData;

namespace ruvo {

class DisplayFormatLayer;

// The editor's text view: plain text only, drawn from the document's own
// storage a screen at a time, so its cost does not grow with the file. What
// the text is and how edits change it is its EditableText's; the view lays
// it out, paints it, and turns keys, the mouse, drops and menu commands into
// its edits. Every position is a UTF-16 offset into the text exactly as the
// file holds it.
class RuvoTextView : public QAbstractScrollArea, public CommandResponder {
    Q_OBJECT

public:
    explicit RuvoTextView(QWidget *parent = nullptr);
    ~RuvoTextView() override;

    // Settings pushed in by the editor; the defaults are those of a fresh
    // configuration (tab width 4, tabs rather than spaces, no auto-indent).
    int tabWidth() const { return m_text.tabWidth(); }
    void setTabWidth(int tabWidth);
    bool tabInsertsSpaces() const { return m_text.tabInsertsSpaces(); }
    void setTabInsertsSpaces(bool on) { m_text.setTabInsertsSpaces(on); }
    bool autoIndent() const { return m_text.autoIndent(); }
    void setAutoIndent(bool on) { m_text.setAutoIndent(on); }
    void setEditorFont(const QFont &font) { setFont(font); }
    qreal tabStopDistance() const { return m_tabStopDistance; }

    const TextStorage &textStorage() const { return m_text.storage(); }
    QString text() const { return m_text.storage().toString(); }
    // Raised by every change of the text: what positions in the text belong to.
    quint64 textRevision() const { return m_text.revision(); }
    // Replaces the whole text from outside: starts a new undo history and
    // emits no textDidChange, so the new text is not taken for a user edit.
    void replaceText(const TextStorage &text);
    void replaceText(const QString &text) { replaceText(TextStorage(text)); }
    // What a line break typed or pasted is written as: the text's first break
    // when that is "\r\n" or "\r", else "\n".
    QString newLineBreak() const { return m_text.newLineBreak(); }

    bool isReadOnly() const { return m_text.isReadOnly(); }
    void setReadOnly(bool readOnly);

    // The selection; an empty one is the caret.
    TextSelection selection() const { return m_text.selection(); }
    qsizetype cursorPosition() const { return m_text.selection().position; }
    void setSelection(qsizetype anchor, qsizetype position);
    void setCursorPosition(qsizetype position) { setSelection(position, position); }
    QString selectedText() const;
    void moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    void selectAll();
    // The caret's rectangle in viewport coordinates, and where the caret
    // would be drawn at another position.
    QRect cursorRect() const;
    QRectF caretRect(qsizetype position);
    void ensureCursorVisible();

    // Edits as the user makes them: replace the selection, one undo step.
    void insertText(const QString &text);
    void insertTab();
    void insertNewline();
    void cut();
    void copy();
    void paste();
    void deleteSelection();

    bool isUndoAvailable() const { return m_text.canUndo(); }
    bool isRedoAvailable() const { return m_text.canRedo(); }
    void undo();
    void redo();

    // Both line commands need an editable view.
    bool canShiftRight() const { return !isReadOnly(); }
    bool canShiftLeft() const { return !isReadOnly(); }
    void shiftRight();
    void shiftLeft();

    // The name of the step Undo or Redo would take back ("Shift Right"), empty
    // for plain typing or when there is nothing to undo or redo.
    QString undoActionName() const { return m_text.undoName(); }
    QString redoActionName() const { return m_text.redoName(); }

    // The lines in view, top to bottom, with the box and baseline of each
    // one's first screen line in viewport coordinates: what the line-number
    // ruler paints.
    struct VisibleLine {
        qsizetype number; // from 0
        qreal top;
        qreal height;
        qreal baseline;
    };
    QList<VisibleLine> visibleLines();
    // The first line (partly) in view.
    qsizetype firstVisibleLine();
    // The text in view, from the top screen line's start to the position at
    // the bottom right.
    std::pair<qsizetype, qsizetype> visibleRange();
    // Scrolls so that the screen line holding `position` is the top one.
    void scrollToPosition(qsizetype position);
    // The smallest scroll that shows [start, end) with `margin` pixels of
    // context above and below.
    void revealRange(qsizetype start, qsizetype end, int margin);
    // Scrolls by screen lines, down for a positive count.
    void scrollRows(int rows);
    // The text position of the top screen line.
    qsizetype topPosition() const { return m_topPosition; }
    // The rectangle of the screen line holding `position`, viewport coordinates.
    QRectF rowRect(qsizetype position);
    qsizetype positionAt(const QPointF &viewportPoint);

    // Room beside the text: the ruler's at the left, the find bar's at the top.
    void setViewportInsets(int left, int top);
    int leftViewportMargin() const { return viewportMargins().left(); }
    int topViewportMargin() const { return viewportMargins().top(); }

    DisplayFormatLayer *formatLayer() const { return m_formatLayer; }
    // Lays out again with the current display formats (they changed).
    void refreshFormats();

    bool respondsTo(CommandId command) const override;
    bool canPerform(CommandId command) const override;
    void perform(CommandId command) override;
    QString title(CommandId command, const QString &menuTitle) const override;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Every change of the text by the user (typing, paste, the line commands,
    // undo and redo), never for replaceText.
    void textDidChange();
    // [position, position + removed) became `added` units; sent before
    // textDidChange, also for replaceText (with the whole range).
    void contentsChange(qsizetype position, qsizetype removed, qsizetype added);
    void editorFontChanged();
    void lineCountChanged();
    void selectionChanged();
    // The text moved on screen: scrolled, laid out again or edited.
    void viewUpdated();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Room between the viewport's edges and the text.
    static constexpr qreal kTextInset = 8;

    enum class Unit { Character, Word };
    struct Command;
    static const Command *findCommand(CommandId id);

    // Each change of the text, as the text makes it.
    void followChange(const TextChange &change);
    // After an edit of the user's, when `changed`: caret in view, repaint, tell everyone.
    void finishUserEdit(bool changed = true);
    void deleteBackward(Unit unit);
    void deleteForward(Unit unit);

    qsizetype nextPosition(qsizetype position, Unit unit);
    qsizetype previousPosition(qsizetype position, Unit unit);
    qsizetype verticalMove(qsizetype position, int rows);
    void moveTo(qsizetype position, bool keepAnchor, bool keepPreferredX = false);
    void updateSelectionClipboard();

    void updateTabStopDistance();
    void relayout();
    void updateScrollBar();
    void setTop(qsizetype position);
    qreal textTop() const;
    qsizetype rowStartAt(qsizetype position);
    qsizetype maximumTop();
    TextRow highestRowWithin(TextRow row, qreal height);
    QList<QTextLayout::FormatRange> selectionFormats(const TextPiece &piece) const;
    void restartBlink();
    QMenu *createContextMenu();
    bool canInsertFrom(const QMimeData *data) const;
    // Where the line ends with its break: the next line's start.
    qsizetype lineEndWithBreak(qsizetype line) const;
    void selectionDidChange();

    EditableText m_text;
    TextLayoutCache m_layouts;
    DisplayFormatLayer *m_formatLayer = nullptr;
    std::optional<qreal> m_preferredX;
    qsizetype m_topPosition = 0; // start of the top screen line
    qsizetype m_maximumTop = -1; // computed on demand
    QString m_preedit;
    qreal m_tabStopDistance = 80;
    bool m_caretShown = true;
    bool m_syncingScrollBar = false;
    QBasicTimer m_blink;

    // Mouse selection and dragging.
    enum class Granularity { Character, Word, Line };
    Granularity m_granularity = Granularity::Character;
    TextSelection m_pressSelection; // the unit clicked on, for word and line drags
    QElapsedTimer m_doubleClickTime; // for telling a triple click
    QPoint m_doubleClickPoint;
    std::optional<QPoint> m_dragStart;
    bool m_selecting = false;
    std::optional<qsizetype> m_dropCaret;
    QBasicTimer m_autoScroll;
    QPoint m_lastMouse;
};

} // namespace ruvo
