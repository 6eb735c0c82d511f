// Keys, input methods, the mouse, drag and drop and the context menu.
#include "editor/RuvoTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace ruvo {

namespace {

// Turns key, input-method, mouse, drag and menu events into caret moves, selections and edits of
// the view's text. A key press is tried against the movement table first, then against commands
// that leave the text alone, and only then, if the view is not read-only, against edits. A left
// press either arms a possible drag in m_dragStart or starts a selection with m_selecting,
// m_granularity and m_pressSelection; mouse moves act on whichever was set and the release clears
// it. Drops edit the text directly through replace() and then call finishUserEdit() once.
struct Movement {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    QTextCursor::MoveMode mode;
};

// Read by event() to claim these keys and by keyPressEvent() to carry them out, so a row added
// here takes effect in both. KeepAnchor rows extend the selection, MoveAnchor rows drop it. Page
// keys are not in the table because their distance depends on the height of the viewport.
constexpr Movement kMovements[] = {
    {QKeySequence::MoveToNextChar, QTextCursor::Right, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousChar, QTextCursor::Left, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToNextWord, QTextCursor::WordRight, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousWord, QTextCursor::WordLeft, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToNextLine, QTextCursor::Down, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousLine, QTextCursor::Up, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfDocument, QTextCursor::End, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextChar, QTextCursor::Right, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousChar, QTextCursor::Left, QTextCursor::KeepAnchor},
    {QKeySequence::SelectNextWord, QTextCursor::WordRight, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft, QTextCursor::KeepAnchor},
    {QKeySequence::SelectNextLine, QTextCursor::Down, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up, QTextCursor::KeepAnchor},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::KeepAnchor},
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End, QTextCursor::KeepAnchor},
};

} // namespace

// --- keys and input methods ------------------------------------------------------

bool RuvoTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the text, not to a menu shortcut.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool editing = key == QKeySequence::Copy || key == QKeySequence::Paste || key == QKeySequence::Cut
                             || key == QKeySequence::Undo || key == QKeySequence::Redo
                             || key == QKeySequence::SelectAll || key == QKeySequence::Delete
                             || key == QKeySequence::DeleteStartOfWord || key == QKeySequence::DeleteEndOfWord
                             || std::any_of(std::begin(kMovements), std::end(kMovements),
                                            [key](const Movement &movement) { return key->matches(movement.key); });
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint()
                            && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (editing || typing) {
            event->accept();
            return true;
        }
    }
    // Tab is text here, not a move to the next widget.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !isReadOnly()) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void RuvoTextView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    for (const Movement &movement : kMovements) {
        if (event->matches(movement.key)) {
            moveCursor(movement.operation, movement.mode);
            return;
        }
    }
    if (event == QKeySequence::MoveToNextPage || event == QKeySequence::MoveToPreviousPage
        || event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage) {
        const bool down = event == QKeySequence::MoveToNextPage || event == QKeySequence::SelectNextPage;
        const bool keep = event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage;
        const int rows = std::max(1, int(viewport()->height() / QFontMetricsF(font()).lineSpacing()) - 1);
        const qsizetype target = verticalMove(m_text.selection().position, down ? rows : -rows);
        scrollRows(down ? rows : -rows);
        moveTo(target, keep, true);
        return;
    }
    if (event == QKeySequence::Copy)
        return copy();
    if (event == QKeySequence::SelectAll)
        return selectAll();
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (event == QKeySequence::Undo)
        return undo();
    if (event == QKeySequence::Redo)
        return redo();
    if (event == QKeySequence::Cut)
        return cut();
    if (event == QKeySequence::Paste)
        return paste();
    if (event == QKeySequence::Delete)
        return deleteForward(Unit::Character);
    if (event == QKeySequence::DeleteEndOfWord)
        return deleteForward(Unit::Word);
    if (event == QKeySequence::DeleteStartOfWord)
        return deleteBackward(Unit::Word);
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return deleteBackward(Unit::Character);
    // Shift-Return too: a line separator inside a line would reach the file
    // as U+2028 rather than as the line break the user sees.
    if (event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::InsertLineSeparator))
        return insertNewline();
    if (event->key() == Qt::Key_Tab && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        return insertTab();
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return insertText(text);
    event->ignore();
}

void RuvoTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        const TextSelection selection = m_text.selection();
        qsizetype start = selection.start();
        qsizetype end = selection.end();
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            start = selection.position + event->replacementStart();
            end = start + event->replacementLength();
        }
        finishUserEdit(m_text.insertTextOver(start, end, event->commitString()));
    }
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type != QInputMethodEvent::TextFormat)
            continue;
        const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
        if (format.isValid())
            formats.append({attribute.start, attribute.length, format});
    }
    m_preedit = event->preeditString();
    m_layouts.setPreedit(m_text.selection().position, m_preedit, formats);
    viewport()->update();
    emit viewUpdated();
    event->accept();
}

QVariant RuvoTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype position = m_text.selection().position;
    const qsizetype line = textStorage().lineAt(position);
    // The surrounding text is the caret's line, or a stretch of a long one.
    constexpr qsizetype kSurrounding = 1000;
    const qsizetype from = std::max(textStorage().lineStart(line), position - kSurrounding);
    const qsizetype to = std::min(textStorage().lineEnd(line), position + kSurrounding);
    switch (query) {
    case Qt::ImEnabled: return !isReadOnly();
    case Qt::ImCursorRectangle: return QRectF(cursorRect().translated(viewport()->pos()));
    case Qt::ImAnchorRectangle: return QRectF(cursorRect().translated(viewport()->pos()));
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return int(position - from);
    case Qt::ImAnchorPosition: return int(std::clamp(m_text.selection().anchor, from, to) - from);
    case Qt::ImSurroundingText: return textStorage().mid(from, to - from);
    case Qt::ImCurrentSelection: return textStorage().mid(m_text.selection().start(), std::min<qsizetype>(m_text.selection().end() - m_text.selection().start(), kSurrounding));
    case Qt::ImAbsolutePosition: return QVariant::fromValue(qlonglong(position));
    case Qt::ImTextBeforeCursor: return textStorage().mid(from, position - from);
    case Qt::ImTextAfterCursor: return textStorage().mid(position, to - position);
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    case Qt::ImReadOnly: return isReadOnly();
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- mouse, drag and drop, context menu ---------------------------------------

void RuvoTextView::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    const qsizetype position = positionAt(point);
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!isReadOnly() && clipboard->supportsSelection()) {
            setCursorPosition(position);
            insertText(clipboard->text(QClipboard::Selection));
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A third click soon after a double-click, near it, selects the line.
    const bool tripleClick = m_doubleClickTime.isValid()
                             && m_doubleClickTime.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
                             && (event->position().toPoint() - m_doubleClickPoint).manhattanLength()
                                    <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
    m_doubleClickTime.invalidate();
    if (tripleClick && !shift) {
        const qsizetype line = textStorage().lineAt(position);
        m_granularity = Granularity::Line;
        m_selecting = true;
        m_pressSelection = {textStorage().lineStart(line), lineEndWithBreak(line)};
        setSelection(m_pressSelection.anchor, m_pressSelection.position);
        return;
    }
    if (!shift && !m_text.selection().isEmpty() && position > m_text.selection().start() && position < m_text.selection().end()) {
        m_dragStart = event->position().toPoint(); // a drag of the selection may follow
        return;
    }
    m_granularity = Granularity::Character;
    m_selecting = true;
    m_pressSelection = {position, position};
    moveTo(position, shift);
}

void RuvoTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = positionAt(event->position());
    const qsizetype start = position > 0 ? previousPosition(nextPosition(position, Unit::Word), Unit::Word) : 0;
    const qsizetype end = nextPosition(start, Unit::Word);
    // Trailing spaces stay out of a double-clicked word.
    qsizetype wordEnd = end;
    while (wordEnd > start && textStorage().at(wordEnd - 1).isSpace())
        --wordEnd;
    m_granularity = Granularity::Word;
    m_selecting = true;
    m_doubleClickTime.start();
    m_doubleClickPoint = event->position().toPoint();
    m_pressSelection = {start, std::max(wordEnd, std::min(position, end))};
    setSelection(m_pressSelection.anchor, m_pressSelection.position);
}

void RuvoTextView::mouseMoveEvent(QMouseEvent *event)
{
    m_lastMouse = event->position().toPoint();
    if (m_dragStart) {
        if ((m_lastMouse - *m_dragStart).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragStart.reset();
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(selectedText());
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(isReadOnly() ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction,
                                                 Qt::MoveAction);
        // A move into this view was made by the drop itself.
        if (action == Qt::MoveAction && drag->target() != viewport() && drag->target() != this)
            deleteSelection();
        return;
    }
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    qsizetype position = positionAt(event->position());
    if (m_granularity == Granularity::Word) {
        if (position >= m_pressSelection.end())
            position = nextPosition(position, Unit::Word);
        else if (position < m_pressSelection.start())
            position = previousPosition(position + 1 <= textStorage().size() ? position + 1 : position, Unit::Word);
        const qsizetype anchor = position >= m_pressSelection.start() ? m_pressSelection.start() : m_pressSelection.end();
        setSelection(anchor, position);
        ensureCursorVisible();
    } else if (m_granularity == Granularity::Line) {
        // Whole lines from the one clicked to the one under the mouse.
        const qsizetype line = textStorage().lineAt(position);
        const bool below = position >= m_pressSelection.start();
        setSelection(below ? m_pressSelection.start() : m_pressSelection.end(),
                     below ? std::max(lineEndWithBreak(line), m_pressSelection.end()) : textStorage().lineStart(line));
        ensureCursorVisible();
    } else {
        moveTo(position, true);
    }
    if (m_lastMouse.y() < 0 || m_lastMouse.y() > viewport()->height())
        m_autoScroll.start(50, this);
}

void RuvoTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragStart) {
        // A click in the selection without a drag places the caret.
        m_dragStart.reset();
        // Makes up for the caret move that mousePressEvent() put off while a drag was still
        // possible.
        moveTo(positionAt(event->position()), false);
    }
    m_selecting = false;
    m_autoScroll.stop();
}

qsizetype RuvoTextView::lineEndWithBreak(qsizetype line) const
{
    return line + 1 < textStorage().lineCount() ? textStorage().lineStart(line + 1) : textStorage().size();
}

bool RuvoTextView::canInsertFrom(const QMimeData *data) const
{
    return !isReadOnly() && data && data->hasText();
}

void RuvoTextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!canInsertFrom(event->mimeData())) {
        event->ignore();
        return;
    }
    // Without this acceptance Qt would send the view no move or drop events for the drag.
    event->acceptProposedAction();
}

void RuvoTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!canInsertFrom(event->mimeData())) {
        event->ignore();
        return;
    }
    m_dropCaret = positionAt(event->position());
    if (event->source() == this && *m_dropCaret > m_text.selection().start() && *m_dropCaret < m_text.selection().end())
        event->ignore(); // onto itself
    else
        event->acceptProposedAction();
    viewport()->update();
}

void RuvoTextView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropCaret.reset();
    viewport()->update();
}

void RuvoTextView::dropEvent(QDropEvent *event)
{
    m_dropCaret.reset();
    if (!canInsertFrom(event->mimeData())) {
        event->ignore();
        return;
    }
    const bool moveHere = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (!m_text.drop(positionAt(event->position()), event->mimeData()->text(), moveHere)) {
        event->ignore();
        return;
    }
    finishUserEdit();
    setFocus(Qt::MouseFocusReason);
    event->acceptProposedAction();
}

QMenu *RuvoTextView::createContextMenu()
{
    // Enabled exactly when the Edit menu's items are.
    auto *menu = new QMenu(this);
    const auto add = [&](CommandId command, const QString &title, QKeySequence::StandardKey key) {
        QAction *action = menu->addAction(this->title(command, title), this, [this, command] { perform(command); });
        action->setShortcut(key);
        action->setEnabled(canPerform(command));
        return action;
    };
    add(CommandId::Undo, tr("Undo"), QKeySequence::Undo);
    add(CommandId::Redo, tr("Redo"), QKeySequence::Redo);
    menu->addSeparator();
    add(CommandId::Cut, tr("Cut"), QKeySequence::Cut);
    add(CommandId::Copy, tr("Copy"), QKeySequence::Copy);
    add(CommandId::Paste, tr("Paste"), QKeySequence::Paste);
    // Deleting takes what Cut would.
    QAction *remove = menu->addAction(tr("Delete"), this, &RuvoTextView::deleteSelection);
    remove->setShortcut(QKeySequence::Delete);
    remove->setEnabled(canPerform(CommandId::Cut));
    menu->addSeparator();
    add(CommandId::SelectAll, tr("Select All"), QKeySequence::SelectAll);
    return menu;
}

void RuvoTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    // popup() returns at once while the menu is still open, so the menu has to delete itself on
    // closing. Otherwise each one would stay until its parent view is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace ruvo
