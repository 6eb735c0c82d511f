#include "editor/RuvoTextView.h"

#include "config/TabStops.h"
#include "editor/UndoActionNames.h"
#include "platform/DocumentText.h"
#include "platform/TextWidgetResponder.h"

#include <QAbstractUndoItem>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ruvo {

namespace {

constexpr qreal kTextInset = 8;

struct UndoBoundary : QAbstractUndoItem {
    void undo() override {}
    void redo() override {}
};

} // namespace

RuvoTextView::RuvoTextView(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_undoNames(new UndoActionNames(document(), this))
{
    setUndoRedoEnabled(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(kTextInset);
    updateTabStopDistance();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_replacingText)
            emit textDidChange();
    });
}

void RuvoTextView::setTabWidth(int tabWidth)
{
    m_tabWidth = std::max(1, tabWidth);
    updateTabStopDistance();
}

void RuvoTextView::updateTabStopDistance()
{
    setTabStopDistance(ruvo::tabStopDistance(font(), m_tabWidth));
}

QString RuvoTextView::text() const
{
    return documentText(*document());
}

QString RuvoTextView::textBetween(int from, int to) const
{
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return withLineFeeds(cursor.selectedText());
}

void RuvoTextView::replaceText(const QString &text)
{
    const QScopedValueRollback guard(m_replacingText, true);
    setPlainText(text);
}

void RuvoTextView::insertTab()
{
    if (isReadOnly())
        return;
    // a fixed count, not up to the next tab stop
    insertPlainText(m_tabInsertsSpaces ? indentUnit(m_tabWidth, true) : QStringLiteral("\t"));
    ensureCursorVisible();
}

void RuvoTextView::insertNewline()
{
    if (isReadOnly())
        return;
    QString inserted = QStringLiteral("\n");
    if (m_autoIndent) {
        // the line of the selection's start, read from its block alone so a
        // Return in a large document does not copy the whole text
        const int start = textCursor().selectionStart();
        const QTextBlock block = document()->findBlock(start);
        inserted += leadingIndentation(block.text(), start - block.position());
    }
    insertPlainText(inserted);
    ensureCursorVisible();
}

void RuvoTextView::shiftRight()
{
    const QString unit = indentUnit(m_tabWidth, m_tabInsertsSpaces);
    runLineCommand([&unit](QStringView text, TextRange selection) { return shiftRightEdit(text, selection, unit); },
                   QStringLiteral("Shift Right"));
}

void RuvoTextView::shiftLeft()
{
    const int width = m_tabWidth;
    runLineCommand([width](QStringView text, TextRange selection) { return shiftLeftEdit(text, selection, width); },
                   QStringLiteral("Shift Left"));
}

void RuvoTextView::runLineCommand(const LineEditMaker &makeEdit, const QString &actionName)
{
    if (isReadOnly())
        return;
    // Only the blocks the selection touches are read: the edit never reaches
    // beyond the lines of the selection's ends.
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextBlock first = document()->findBlock(start);
    const QTextBlock last = document()->findBlock(end);
    const int from = first.position();
    const int to = std::min(last.position() + last.length(), document()->characterCount() - 1);
    const QString lines = textBetween(from, to);

    std::optional<LineEdit> edit = makeEdit(lines, TextRange{start - from, end - start});
    if (!edit)
        return;
    edit->range.location += from;
    edit->selection.location += from;
    applyLineEdit(*edit, actionName);
}

void RuvoTextView::applyLineEdit(const LineEdit &edit, const QString &actionName)
{
    if (isReadOnly())
        return;
    QTextCursor cursor(document());
    cursor.setPosition(int(edit.range.location));
    cursor.setPosition(int(edit.range.end()), QTextCursor::KeepAnchor);
    // An edit block is one undo step that typing before it never joins. Typing
    // right after it would: Qt merges an insertion into a block that ended
    // with an adjacent insertion (End on a last line without a line feed). A
    // step that does nothing, last in the block, keeps the next one apart.
    m_undoNames->nameNextStep(actionName);
    cursor.beginEditBlock();
    cursor.insertText(edit.replacement);
    document()->appendUndoItem(new UndoBoundary);
    cursor.endEditBlock();
    m_undoNames->clearPendingName();

    QTextCursor selection(document());
    selection.setPosition(int(edit.selection.location));
    selection.setPosition(int(edit.selection.end()), QTextCursor::KeepAnchor);
    setTextCursor(selection);
}

QString RuvoTextView::undoActionName() const
{
    return m_undoNames->undoName();
}

QString RuvoTextView::redoActionName() const
{
    return m_undoNames->redoName();
}

bool RuvoTextView::respondsTo(CommandId command) const
{
    return command == CommandId::ShiftRight || command == CommandId::ShiftLeft
           || TextWidgetResponder::isStandardEditCommand(command);
}

bool RuvoTextView::canPerform(CommandId command) const
{
    switch (command) {
    case CommandId::ShiftRight: return canShiftRight();
    case CommandId::ShiftLeft: return canShiftLeft();
    default: return TextWidgetResponder(const_cast<RuvoTextView *>(this)).canPerform(command);
    }
}

void RuvoTextView::perform(CommandId command)
{
    switch (command) {
    case CommandId::ShiftRight: shiftRight(); break;
    case CommandId::ShiftLeft: shiftLeft(); break;
    default: TextWidgetResponder(this).perform(command); break;
    }
}

QString RuvoTextView::title(CommandId command, const QString &menuTitle) const
{
    const QString name = command == CommandId::Undo   ? undoActionName()
                         : command == CommandId::Redo ? redoActionName()
                                                      : QString();
    return name.isEmpty() ? menuTitle : menuTitle + QLatin1Char(' ') + name;
}

QRectF RuvoTextView::blockRectInViewport(const QTextBlock &block) const
{
    return blockBoundingGeometry(block).translated(contentOffset());
}

void RuvoTextView::setViewportInsets(int left, int top)
{
    setViewportMargins(left, top, 0, 0);
}

void RuvoTextView::keyPressEvent(QKeyEvent *event)
{
    // Shift-Return too: a line separator inside a line would reach the file
    // as U+2028 rather than as the line feed the user sees.
    if (!isReadOnly() && (event->matches(QKeySequence::InsertParagraphSeparator)
                          || event->matches(QKeySequence::InsertLineSeparator))) {
        insertNewline();
        event->accept();
        return;
    }
    const bool plainTab = event->key() == Qt::Key_Tab
                          && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plainTab && !isReadOnly() && !tabChangesFocus()) {
        insertTab();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void RuvoTextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateTabStopDistance();
        emit editorFontChanged();
    }
}

} // namespace ruvo
