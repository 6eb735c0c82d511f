/*
 * Presents the text view to assistive technology through Qt's accessibility interfaces. It holds
 * no text or selection of its own: each query reads the view at the moment of the call, and each
 * edit or selection change goes back through the view's public methods. Offsets are the view's
 * UTF-16 positions narrowed to the int that Qt's interface uses, and screen points are converted
 * to and from viewport coordinates. The install function at the end registers the factory through
 * which Qt creates these objects.
 */
#include "editor/RuvoTextViewAccessible.h"

#include "editor/RuvoTextView.h"

#include <QTextBoundaryFinder>

namespace ruvo {

RuvoTextViewAccessible::RuvoTextViewAccessible(RuvoTextView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

RuvoTextView *RuvoTextViewAccessible::view() const
{
    // The constructor accepts no other widget type, which is what makes this static cast valid.
    return static_cast<RuvoTextView *>(widget());
}

QAccessible::State RuvoTextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.editable = !view()->isReadOnly();
    state.readOnly = view()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString RuvoTextViewAccessible::text(QAccessible::Text type) const
{
    // The whole text only when asked for its value; readers walk it by offsets.
    if (type == QAccessible::Value)
        return view()->text();
    return QAccessibleWidget::text(type);
}

void *RuvoTextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Cast to the exact base before the pointer becomes void *: with several base classes, each
    // can sit at a different address inside the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void RuvoTextViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The offsets are already zeroed, so a bare caret or an index other than 0 reports 0, 0.
    if (selectionIndex != 0 || view()->selection().isEmpty())
        return;
    *startOffset = int(view()->selection().start());
    *endOffset = int(view()->selection().end());
}

int RuvoTextViewAccessible::selectionCount() const
{
    return view()->selection().isEmpty() ? 0 : 1;
}

void RuvoTextViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void RuvoTextViewAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection onto its moving end: anchor 2 and position 7 become a caret at 7.
    if (selectionIndex == 0)
        view()->setCursorPosition(view()->cursorPosition());
}

void RuvoTextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The start becomes the anchor and the end becomes the caret. Indexes other than 0 are
    // ignored, as the view has a single selection.
    if (selectionIndex == 0)
        view()->setSelection(startOffset, endOffset);
}

int RuvoTextViewAccessible::cursorPosition() const
{
    return int(view()->cursorPosition());
}

void RuvoTextViewAccessible::setCursorPosition(int position)
{
    view()->setCursorPosition(position);
}

QString RuvoTextViewAccessible::text(int startOffset, int endOffset) const
{
    return view()->textStorage().mid(startOffset, endOffset - startOffset);
}

QString RuvoTextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    const TextStorage &text = view()->textStorage();
    const qsizetype line = text.lineAt(offset);
    const qsizetype lineStart = text.lineStart(line);
    // The line's own break counts as part of it; the last line ends with the text.
    const qsizetype lineEnd = line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size();
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        *startOffset = int(lineStart);
        *endOffset = int(lineEnd);
        return text.mid(lineStart, lineEnd - lineStart);
    }
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = int(text.size());
        return text.toString();
    }
    // Characters, words and sentences never reach past the line.
    const QString lineText = text.mid(lineStart, lineEnd - lineStart);
    const QTextBoundaryFinder::BoundaryType type = boundaryType == QAccessible::CharBoundary
                                                       ? QTextBoundaryFinder::Grapheme
                                                   : boundaryType == QAccessible::WordBoundary
                                                       ? QTextBoundaryFinder::Word
                                                       : QTextBoundaryFinder::Sentence;
    // The finder works in offsets within the line. In "ab\ncd", offset 4 is local offset 1 of
    // "cd": a word lookup goes back to 0 and on to 2, giving 3 to 5.
    QTextBoundaryFinder finder(type, lineText);
    finder.setPosition(int(offset - lineStart));
    const qsizetype start = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
    finder.setPosition(int(offset - lineStart));
    // Gives -1 when the offset is at the end of the line text; the range then ends there and comes
    // back empty.
    const qsizetype end = finder.toNextBoundary();
    *startOffset = int(lineStart + std::max<qsizetype>(0, start));
    *endOffset = int(lineStart + (end < 0 ? lineText.size() : end));
    return text.mid(*startOffset, *endOffset - *startOffset);
}

int RuvoTextViewAccessible::characterCount() const
{
    return int(view()->textStorage().size());
}

QRect RuvoTextViewAccessible::characterRect(int offset) const
{
    const QRectF row = view()->rowRect(offset);
    // The viewport's origin, not the widget's, because the insets for the ruler and find bar shift
    // the text.
    const QPoint origin = view()->viewport()->mapToGlobal(QPoint(0, 0));
    return row.toAlignedRect().translated(origin);
}

int RuvoTextViewAccessible::offsetAtPoint(const QPoint &point) const
{
    return int(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
}

void RuvoTextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    view()->revealRange(startIndex, endIndex, 0);
}

QString RuvoTextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void RuvoTextViewAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void RuvoTextViewAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void RuvoTextViewAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    // Select first, since insertText replaces the current selection. Equal offsets make this a
    // pure insertion, an empty text a deletion.
    view()->setSelection(startOffset, endOffset);
    view()->insertText(text);
}

void installRuvoTextViewAccessibility()
{
    // A static local is initialised once, so calling this again doesn't register a second factory.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (className == QLatin1String("ruvo::RuvoTextView") && object && object->isWidgetType())
                return new RuvoTextViewAccessible(static_cast<RuvoTextView *>(object));
            // Null tells Qt that this factory doesn't handle the class, so it can try others.
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

} // namespace ruvo
