#include "editor/RuvoTextView.h"

#include "config/TabStops.h"
#include "editor/DisplayFormatLayer.h"
#include "editor/RuvoTextViewAccessible.h"
#include "editor/FollowingRanges.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

namespace ruvo {

RuvoTextView::RuvoTextView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_formatLayer(new DisplayFormatLayer(this))
{
    installRuvoTextViewAccessibility();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    m_text.setListener([this](const TextChange &change, quint64) { followChange(change); });
    m_layouts.setFormatSource([this](qsizetype start, qsizetype end) { return m_formatLayer->formats(start, end); });
    m_layouts.setFont(font());
    updateTabStopDistance();
    relayout();

    // Scroll bar steps are screen lines and screens, whatever their length in text.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        QScrollBar *bar = verticalScrollBar();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderSingleStepSub: {
            const std::optional<TextRow> row = action == QAbstractSlider::SliderSingleStepAdd
                                                   ? m_layouts.nextRow(m_layouts.rowAt(m_topPosition))
                                                   : m_layouts.previousRow(m_layouts.rowAt(m_topPosition));
            bar->setSliderPosition(int(row ? std::min(m_layouts.rowStart(*row), maximumTop()) : m_topPosition));
            break;
        }
        case QAbstractSlider::SliderPageStepAdd:
        case QAbstractSlider::SliderPageStepSub: {
            const int rows = std::max(1, int(viewport()->height() / QFontMetricsF(font()).lineSpacing()) - 1);
            qsizetype top = m_topPosition;
            TextRow row = m_layouts.rowAt(top);
            for (int i = 0; i < rows; ++i) {
                const std::optional<TextRow> next = action == QAbstractSlider::SliderPageStepAdd ? m_layouts.nextRow(row)
                                                                                                : m_layouts.previousRow(row);
                if (!next)
                    break;
                row = *next;
            }
            top = std::min(m_layouts.rowStart(row), maximumTop());
            bar->setSliderPosition(int(top));
            break;
        }
        default:
            break;
        }
    });
}

RuvoTextView::~RuvoTextView() = default;

// --- settings --------------------------------------------------------------

void RuvoTextView::setTabWidth(int tabWidth)
{
    m_text.setTabWidth(tabWidth);
    updateTabStopDistance();
}

void RuvoTextView::updateTabStopDistance()
{
    m_tabStopDistance = ruvo::tabStopDistance(font(), m_text.tabWidth());
    m_layouts.setTabStopDistance(m_tabStopDistance);
    relayout();
}

void RuvoTextView::setReadOnly(bool readOnly)
{
    if (readOnly == isReadOnly())
        return;
    m_text.setReadOnly(readOnly);
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void RuvoTextView::refreshFormats()
{
    m_layouts.refreshFormats();
    viewport()->update();
}

void RuvoTextView::relayout()
{
    // The new width must be in place before the top position is snapped to a row start, as that
    // row depends on the wrapping, and the scroll bar is fitted last. The inset is taken off both
    // sides.
    m_layouts.setWidth(viewport()->width() - 2 * kTextInset);
    m_layouts.invalidate();
    m_maximumTop = -1;
    m_topPosition = rowStartAt(m_topPosition);
    updateScrollBar();
    viewport()->update();
    emit viewUpdated();
}

// --- the text ----------------------------------------------------------------

void RuvoTextView::replaceText(const TextStorage &text)
{
    const qsizetype oldSize = textStorage().size();
    const qsizetype oldLines = textStorage().lineCount();
    m_text.reset(text);
    m_layouts.setText(textStorage());
    m_preferredX.reset();
    m_topPosition = 0;
    m_maximumTop = -1;
    emit contentsChange(0, oldSize, textStorage().size());
    if (oldLines != textStorage().lineCount())
        emit lineCountChanged();
    updateScrollBar();
    viewport()->update();
    emit selectionChanged();
    emit viewUpdated();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
}

QString RuvoTextView::selectedText() const
{
    return m_text.selectedText();
}

void RuvoTextView::followChange(const TextChange &change)
{
    const TextEdit edit = change.edit();
    const TextStorage &text = textStorage();
    const qsizetype oldLines = m_layouts.text().lineCount();
    m_layouts.replaceText(text, edit.position, edit.removed, edit.added);
    m_maximumTop = -1;
    m_topPosition = rowStartAt(followedPosition(m_topPosition, edit));
    emit contentsChange(edit.position, edit.removed, edit.added);
    if (oldLines != text.lineCount())
        emit lineCountChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, int(edit.position), change.removed.toString(), change.inserted.toString());
        QAccessible::updateAccessibility(&event);
    }
}

void RuvoTextView::finishUserEdit(bool changed)
{
    if (!changed)
        return;
    m_preferredX.reset();
    ensureCursorVisible();
    updateScrollBar();
    viewport()->update();
    restartBlink();
    emit selectionChanged();
    emit viewUpdated();
    emit textDidChange();
}

void RuvoTextView::insertText(const QString &text)
{
    finishUserEdit(m_text.insertText(text));
}

void RuvoTextView::insertTab()
{
    finishUserEdit(m_text.insertTab());
}

void RuvoTextView::insertNewline()
{
    finishUserEdit(m_text.insertNewline());
}

void RuvoTextView::deleteSelection()
{
    finishUserEdit(m_text.deleteSelection());
}

void RuvoTextView::deleteBackward(Unit unit)
{
    if (isReadOnly())
        return;
    const TextSelection selection = m_text.selection();
    if (!selection.isEmpty())
        return deleteSelection();
    finishUserEdit(m_text.deleteRange(previousPosition(selection.position, unit), selection.position));
}

void RuvoTextView::deleteForward(Unit unit)
{
    if (isReadOnly())
        return;
    const TextSelection selection = m_text.selection();
    if (!selection.isEmpty())
        return deleteSelection();
    finishUserEdit(m_text.deleteRange(selection.position, nextPosition(selection.position, unit)));
}

void RuvoTextView::cut()
{
    if (isReadOnly() || m_text.selection().isEmpty())
        return;
    copy();
    deleteSelection();
}

void RuvoTextView::copy()
{
    if (!m_text.selection().isEmpty())
        QGuiApplication::clipboard()->setText(selectedText());
}

void RuvoTextView::paste()
{
    if (isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        insertText(text);
}

void RuvoTextView::undo()
{
    finishUserEdit(m_text.undo());
}

void RuvoTextView::redo()
{
    finishUserEdit(m_text.redo());
}

void RuvoTextView::shiftRight()
{
    finishUserEdit(m_text.shiftRight());
}

void RuvoTextView::shiftLeft()
{
    finishUserEdit(m_text.shiftLeft());
}

// --- caret and selection -----------------------------------------------------

void RuvoTextView::setSelection(qsizetype anchor, qsizetype position)
{
    m_preferredX.reset();
    if (m_text.setSelection(anchor, position))
        selectionDidChange();
}

void RuvoTextView::selectionDidChange()
{
    viewport()->update();
    restartBlink();
    updateSelectionClipboard();
    emit selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(cursorPosition()));
        QAccessible::updateAccessibility(&event);
    }
}

void RuvoTextView::moveTo(qsizetype position, bool keepAnchor, bool keepPreferredX)
{
    const std::optional<qreal> preferredX = m_preferredX;
    setSelection(keepAnchor ? m_text.selection().anchor : position, position);
    if (keepPreferredX)
        m_preferredX = preferredX;
    ensureCursorVisible();
}

void RuvoTextView::selectAll()
{
    setSelection(0, textStorage().size());
}

void RuvoTextView::updateSelectionClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && !m_text.selection().isEmpty())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

qsizetype RuvoTextView::nextPosition(qsizetype position, Unit unit)
{
    if (position >= textStorage().size())
        return textStorage().size();
    const TextPiece piece = m_layouts.pieceAt(position);
    if (position >= piece.end) // over the line break, "\r\n" included
        return piece.line + 1 < textStorage().lineCount() ? textStorage().lineStart(piece.line + 1) : textStorage().size();
    const QTextLayout &layout = m_layouts.layout(piece);
    const int offset = int(position - piece.start);
    const int next = layout.nextCursorPosition(offset, unit == Unit::Word ? QTextLayout::SkipWords
                                                                          : QTextLayout::SkipCharacters);
    return next > offset ? piece.start + next : piece.end;
}

qsizetype RuvoTextView::previousPosition(qsizetype position, Unit unit)
{
    if (position <= 0)
        return 0;
    TextPiece piece = m_layouts.pieceAt(position);
    if (position == piece.start) {
        if (piece.isFirstOfLine())
            return textStorage().lineEnd(piece.line - 1);
        piece = m_layouts.pieceAt(position - 1);
    }
    const QTextLayout &layout = m_layouts.layout(piece);
    const int offset = int(position - piece.start);
    const int previous = layout.previousCursorPosition(offset, unit == Unit::Word ? QTextLayout::SkipWords
                                                                                  : QTextLayout::SkipCharacters);
    return previous < offset ? piece.start + previous : piece.start;
}

qsizetype RuvoTextView::verticalMove(qsizetype position, int rows)
{
    TextRow row = m_layouts.rowAt(position);
    if (!m_preferredX) {
        const QTextLine line = m_layouts.line(row);
        m_preferredX = line.cursorToX(int(position - row.piece.start));
    }
    for (int i = 0; i != rows; rows > 0 ? ++i : --i) {
        const std::optional<TextRow> next = rows > 0 ? m_layouts.nextRow(row) : m_layouts.previousRow(row);
        if (!next)
            return rows > 0 ? textStorage().size() : 0;
        row = *next;
    }
    const QTextLine line = m_layouts.line(row);
    qsizetype target = row.piece.start + TextLayoutCache::cursorAt(m_layouts.layout(row.piece), line, *m_preferredX);
    // The end of a wrapped screen line is where the next one starts.
    const qsizetype rowEnd = m_layouts.rowEnd(row);
    if (target >= rowEnd && rowEnd < row.piece.end && target > m_layouts.rowStart(row))
        target = previousPosition(rowEnd, Unit::Character);
    return target;
}

void RuvoTextView::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    const bool keep = mode == QTextCursor::KeepAnchor;
    const qsizetype position = m_text.selection().position;
    const auto isRightToLeft = [this](qsizetype at) {
        const TextPiece piece = m_layouts.pieceAt(at);
        return m_layouts.layout(piece).text().isRightToLeft();
    };
    switch (operation) {
    case QTextCursor::Start: return moveTo(0, keep);
    case QTextCursor::End: return moveTo(textStorage().size(), keep);
    case QTextCursor::StartOfBlock: return moveTo(textStorage().lineStart(textStorage().lineAt(position)), keep);
    case QTextCursor::EndOfBlock: return moveTo(textStorage().lineEnd(textStorage().lineAt(position)), keep);
    case QTextCursor::StartOfLine: return moveTo(m_layouts.rowStart(m_layouts.rowAt(position)), keep);
    case QTextCursor::EndOfLine: {
        const TextRow row = m_layouts.rowAt(position);
        const qsizetype end = m_layouts.rowEnd(row);
        // a wrapped screen line ends before the space it broke at
        const bool wrapped = end < row.piece.end || !row.piece.isLastOfLine();
        return moveTo(wrapped && end > m_layouts.rowStart(row) && textStorage().at(end - 1).isSpace() ? end - 1 : end, keep);
    }
    case QTextCursor::NextBlock: {
        const qsizetype line = textStorage().lineAt(position);
        return moveTo(line + 1 < textStorage().lineCount() ? textStorage().lineStart(line + 1) : textStorage().size(), keep);
    }
    case QTextCursor::PreviousBlock: {
        const qsizetype line = textStorage().lineAt(position);
        return moveTo(line > 0 ? textStorage().lineStart(line - 1) : 0, keep);
    }
    case QTextCursor::Right:
    case QTextCursor::Left:
    case QTextCursor::NextCharacter:
    case QTextCursor::PreviousCharacter: {
        bool forward = operation == QTextCursor::Right || operation == QTextCursor::NextCharacter;
        if (!keep && !m_text.selection().isEmpty() && (operation == QTextCursor::Right || operation == QTextCursor::Left))
            return moveTo(forward != isRightToLeft(position) ? m_text.selection().end() : m_text.selection().start(), false);
        if ((operation == QTextCursor::Right || operation == QTextCursor::Left) && isRightToLeft(position))
            forward = !forward;
        return moveTo(forward ? nextPosition(position, Unit::Character) : previousPosition(position, Unit::Character), keep);
    }
    case QTextCursor::WordRight:
    case QTextCursor::WordLeft:
    case QTextCursor::NextWord:
    case QTextCursor::PreviousWord: {
        bool forward = operation == QTextCursor::WordRight || operation == QTextCursor::NextWord;
        if ((operation == QTextCursor::WordRight || operation == QTextCursor::WordLeft) && isRightToLeft(position))
            forward = !forward;
        return moveTo(forward ? nextPosition(position, Unit::Word) : previousPosition(position, Unit::Word), keep);
    }
    case QTextCursor::Up:
    case QTextCursor::Down:
        return moveTo(verticalMove(position, operation == QTextCursor::Down ? 1 : -1), keep, true);
    default:
        return;
    }
}

// --- the Edit menu -------------------------------------------------------------

// The commands the view takes, each with when it can be done and how: the
// Edit menu and the context menu both ask this one table.
struct RuvoTextView::Command {
    CommandId id;
    bool (*can)(const RuvoTextView &view);
    void (*perform)(RuvoTextView &view);
};

const RuvoTextView::Command *RuvoTextView::findCommand(CommandId id)
{
    static const Command commands[] = {
        {CommandId::ShiftRight, [](const RuvoTextView &v) { return v.canShiftRight(); },
         [](RuvoTextView &v) { v.shiftRight(); }},
        {CommandId::ShiftLeft, [](const RuvoTextView &v) { return v.canShiftLeft(); },
         [](RuvoTextView &v) { v.shiftLeft(); }},
        {CommandId::Undo, [](const RuvoTextView &v) { return !v.isReadOnly() && v.isUndoAvailable(); },
         [](RuvoTextView &v) { v.undo(); }},
        {CommandId::Redo, [](const RuvoTextView &v) { return !v.isReadOnly() && v.isRedoAvailable(); },
         [](RuvoTextView &v) { v.redo(); }},
        {CommandId::Cut, [](const RuvoTextView &v) { return !v.isReadOnly() && !v.selection().isEmpty(); },
         [](RuvoTextView &v) { v.cut(); }},
        {CommandId::Copy, [](const RuvoTextView &v) { return !v.selection().isEmpty(); },
         [](RuvoTextView &v) { v.copy(); }},
        {CommandId::Paste,
         [](const RuvoTextView &v) {
             const QMimeData *data = QGuiApplication::clipboard()->mimeData();
             return !v.isReadOnly() && data && data->hasText();
         },
         [](RuvoTextView &v) { v.paste(); }},
        {CommandId::SelectAll, [](const RuvoTextView &) { return true; }, [](RuvoTextView &v) { v.selectAll(); }},
    };
    const auto found = std::find_if(std::begin(commands), std::end(commands),
                                    [id](const Command &command) { return command.id == id; });
    return found == std::end(commands) ? nullptr : found;
}

bool RuvoTextView::respondsTo(CommandId command) const
{
    return findCommand(command) != nullptr;
}

bool RuvoTextView::canPerform(CommandId command) const
{
    const Command *found = findCommand(command);
    return found && found->can(*this);
}

void RuvoTextView::perform(CommandId command)
{
    if (const Command *found = findCommand(command))
        found->perform(*this);
}

QString RuvoTextView::title(CommandId command, const QString &menuTitle) const
{
    // An undo name of "Shift Right" turns the menu title "Undo" into "Undo Shift Right". Steps
    // without a name, and other commands, keep the plain title.
    const QString name = command == CommandId::Undo   ? undoActionName()
                         : command == CommandId::Redo ? redoActionName()
                                                      : QString();
    return name.isEmpty() ? menuTitle : menuTitle + QLatin1Char(' ') + name;
}

} // namespace ruvo
