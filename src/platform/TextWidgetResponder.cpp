/*
 * Maps the standard edit commands onto whichever Qt text widget it was given. Each query casts the
 * widget to the three supported classes in turn and asks the one that fits about its current
 * state, so nothing is cached between calls. respondsTo looks only at the command and the widget's
 * class, canPerform also at selection, undo steps and clipboard, and perform acts only after
 * canPerform agrees. A deleted widget fails every cast, so the responder then answers false and
 * does nothing.
 */
#include "platform/TextWidgetResponder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <iterator>

namespace ruvo {

namespace {

// QTextEdit and QPlainTextEdit share these members without a common base.
template <typename Edit>
bool canPerformOn(const Edit *edit, CommandId command)
{
    const bool editable = !edit->isReadOnly();
    // With undo switched off in the widget, neither Undo nor Redo is offered.
    const bool undoable = editable && edit->isUndoRedoEnabled();
    switch (command) {
    case CommandId::Undo:
        return undoable && edit->document()->isUndoAvailable();
    case CommandId::Redo:
        return undoable && edit->document()->isRedoAvailable();
    // In a read-only view with a selection, Cut is refused here while Copy below is allowed.
    case CommandId::Cut:
        return editable && edit->textCursor().hasSelection();
    case CommandId::Copy:
        return edit->textCursor().hasSelection();
    case CommandId::Paste:
        return editable && edit->canPaste();
    case CommandId::SelectAll:
        return true;
    default:
        return false;
    }
}

// Also instantiated for QLineEdit, whose slots have the same names. It checks nothing itself:
// perform() must have asked canPerform() first.
template <typename Edit>
void performOn(Edit *edit, CommandId command)
{
    switch (command) {
    case CommandId::Undo: edit->undo(); break;
    case CommandId::Redo: edit->redo(); break;
    case CommandId::Cut: edit->cut(); break;
    case CommandId::Copy: edit->copy(); break;
    case CommandId::Paste: edit->paste(); break;
    case CommandId::SelectAll: edit->selectAll(); break;
    default: break;
    }
}

bool canPerformOnLine(const QLineEdit *edit, CommandId command)
{
    const bool editable = !edit->isReadOnly();
    // A password field lets nothing out.
    const bool revealing = edit->echoMode() == QLineEdit::Normal;
    switch (command) {
    case CommandId::Undo:
        return editable && edit->isUndoAvailable();
    case CommandId::Redo:
        return editable && edit->isRedoAvailable();
    case CommandId::Cut:
        return editable && revealing && edit->hasSelectedText();
    case CommandId::Copy:
        return revealing && edit->hasSelectedText();
    case CommandId::Paste:
        // A line edit takes only text, so a clipboard holding just an image leaves Paste disabled.
        return editable && !QGuiApplication::clipboard()->text().isEmpty();
    case CommandId::SelectAll:
        return true;
    default:
        return false;
    }
}

} // namespace

// The widget is not owned; the QPointer turns null when it is deleted elsewhere.
TextWidgetResponder::TextWidgetResponder(QWidget *widget)
    : m_widget(widget)
{
}

bool TextWidgetResponder::isStandardEditCommand(CommandId command)
{
    // Keep this list in step with the switches above: a command added only here would be responded
    // to but never be performable.
    static constexpr CommandId standard[] = {CommandId::Undo,  CommandId::Redo,  CommandId::Cut,
                                             CommandId::Copy,  CommandId::Paste, CommandId::SelectAll};
    return std::find(std::begin(standard), std::end(standard), command) != std::end(standard);
}

// True even while the command is disabled, such as Undo with no step to take; canPerform() tells
// the two apart.
bool TextWidgetResponder::respondsTo(CommandId command) const
{
    return isStandardEditCommand(command)
           && (qobject_cast<QLineEdit *>(m_widget) || qobject_cast<QTextEdit *>(m_widget)
               || qobject_cast<QPlainTextEdit *>(m_widget));
}

bool TextWidgetResponder::canPerform(CommandId command) const
{
    if (!isStandardEditCommand(command))
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(m_widget.data()))
        return canPerformOnLine(line, command);
    if (const auto *text = qobject_cast<const QTextEdit *>(m_widget.data()))
        return canPerformOn(text, command);
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(m_widget.data()))
        return canPerformOn(plain, command);
    return false;
}

void TextWidgetResponder::perform(CommandId command)
{
    // The state may have changed since the caller last asked, so it is checked again at the moment
    // of acting.
    if (!canPerform(command))
        return;
    if (auto *line = qobject_cast<QLineEdit *>(m_widget))
        performOn(line, command);
    else if (auto *text = qobject_cast<QTextEdit *>(m_widget))
        performOn(text, command);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_widget))
        performOn(plain, command);
}

} // namespace ruvo
