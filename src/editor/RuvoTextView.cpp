#include "editor/RuvoTextView.h"

#include "config/TabStops.h"
#include "editor/DisplayFormatLayer.h"
#include "editor/RuvoTextViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Room between the viewport's edges and the text.
constexpr qreal kTextInset = 8;

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The first "\r\n" or "\r" of a text decides how new breaks are written.
QString firstBreakStyle(const TextStorage &text)
{
    if (text.lineCount() < 2)
        return QStringLiteral("\n");
    const QString first = text.mid(text.lineEnd(0), text.lineStart(1) - text.lineEnd(0));
    return first.startsWith(u'\r') ? first : QStringLiteral("\n");
}

struct Movement {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    QTextCursor::MoveMode mode;
};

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
    m_tabWidth = std::max(1, tabWidth);
    updateTabStopDistance();
}

void RuvoTextView::updateTabStopDistance()
{
    m_tabStopDistance = ruvo::tabStopDistance(font(), m_tabWidth);
    m_layouts.setTabStopDistance(m_tabStopDistance);
    relayout();
}

void RuvoTextView::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void RuvoTextView::refreshFormats()
{
    m_layouts.invalidate();
    viewport()->update();
}

void RuvoTextView::relayout()
{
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
    const qsizetype oldSize = m_text.size();
    const qsizetype oldLines = m_text.lineCount();
    m_text = text;
    m_newLineBreak = firstBreakStyle(m_text);
    m_layouts.setText(m_text);
    m_undo.clear();
    m_selection = {};
    m_preferredX.reset();
    m_topPosition = 0;
    m_maximumTop = -1;
    emit contentsChange(0, oldSize, m_text.size());
    if (oldLines != m_text.lineCount())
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
    return m_text.mid(m_selection.start(), m_selection.end() - m_selection.start());
}

QString RuvoTextView::withNewLineBreaks(const QString &text) const
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isBreak(c)) {
            result += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        result += m_newLineBreak;
    }
    return result;
}

void RuvoTextView::applyChange(qsizetype position, qsizetype length, const QString &text)
{
    const qsizetype oldLines = m_text.lineCount();
    m_text = m_text.replaced(position, length, text);
    m_layouts.setText(m_text);
    m_maximumTop = -1;
    const qsizetype delta = text.size() - length;
    if (position < m_topPosition)
        m_topPosition = position + length <= m_topPosition ? m_topPosition + delta : position;
    m_topPosition = rowStartAt(m_topPosition);
    emit contentsChange(position, length, text.size());
    if (oldLines != m_text.lineCount())
        emit lineCountChanged();
}

void RuvoTextView::replace(qsizetype position, qsizetype length, const QString &text, TextUndoStack::Kind kind,
                           const QString &actionName, bool extendStep)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    length = std::clamp<qsizetype>(length, 0, m_text.size() - position);
    QString inserted = text;
    // A lone "\r" meeting a "\n" would read as one "\r\n" break and merge two
    // lines the user sees apart: that "\r" is written as "\r\n".
    const qsizetype after = position + length;
    if (position > 0 && m_text.at(position - 1) == u'\r'
        && (inserted.startsWith(u'\n') || (inserted.isEmpty() && after < m_text.size() && m_text.at(after) == u'\n')))
        inserted.prepend(u'\n');
    if (inserted.endsWith(u'\r') && after < m_text.size() && m_text.at(after) == u'\n')
        inserted.append(u'\n');
    if (length == 0 && inserted.isEmpty())
        return;

    const TextSelection before = m_selection;
    const TextChange change{position, m_text.mid(position, length), inserted};
    applyChange(position, length, inserted);
    const qsizetype caret = position + inserted.size();
    m_selection = {caret, caret};
    if (extendStep)
        m_undo.extendLast(change, m_selection);
    else
        m_undo.record(change, kind, actionName, before, m_selection);
    notifyAccessibility(position, change.removed, inserted);
}

void RuvoTextView::finishUserEdit()
{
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
    if (m_readOnly)
        return;
    const QString inserted = withNewLineBreaks(text);
    if (inserted.isEmpty() && m_selection.isEmpty())
        return;
    const bool typing = !inserted.isEmpty() && inserted.size() <= 2 && !inserted.contains(m_newLineBreak);
    replace(m_selection.start(), m_selection.end() - m_selection.start(), inserted,
            typing ? TextUndoStack::Kind::Typing : TextUndoStack::Kind::Other);
    finishUserEdit();
}

void RuvoTextView::insertTab()
{
    if (m_readOnly)
        return;
    // a fixed count, not up to the next tab stop
    insertText(m_tabInsertsSpaces ? indentUnit(m_tabWidth, true) : QStringLiteral("\t"));
}

void RuvoTextView::insertNewline()
{
    if (m_readOnly)
        return;
    QString inserted = m_newLineBreak;
    if (m_autoIndent) {
        // the line of the selection's start, read alone so a Return in a
        // large document copies nothing else
        const qsizetype start = m_selection.start();
        const qsizetype line = m_text.lineAt(start);
        inserted += leadingIndentation(m_text.lineText(line), start - m_text.lineStart(line));
    }
    replace(m_selection.start(), m_selection.end() - m_selection.start(), inserted, TextUndoStack::Kind::Other);
    m_undo.closeStep();
    finishUserEdit();
}

void RuvoTextView::deleteSelection()
{
    if (m_readOnly || m_selection.isEmpty())
        return;
    replace(m_selection.start(), m_selection.end() - m_selection.start(), QString(), TextUndoStack::Kind::Other);
    finishUserEdit();
}

void RuvoTextView::deleteBackward(Unit unit)
{
    if (m_readOnly)
        return;
    if (!m_selection.isEmpty())
        return deleteSelection();
    const qsizetype from = previousPosition(m_selection.position, unit);
    if (from == m_selection.position)
        return;
    replace(from, m_selection.position - from, QString(), TextUndoStack::Kind::Deleting);
    finishUserEdit();
}

void RuvoTextView::deleteForward(Unit unit)
{
    if (m_readOnly)
        return;
    if (!m_selection.isEmpty())
        return deleteSelection();
    const qsizetype to = nextPosition(m_selection.position, unit);
    if (to == m_selection.position)
        return;
    replace(m_selection.position, to - m_selection.position, QString(), TextUndoStack::Kind::Deleting);
    finishUserEdit();
}

void RuvoTextView::cut()
{
    if (m_readOnly || m_selection.isEmpty())
        return;
    copy();
    deleteSelection();
}

void RuvoTextView::copy()
{
    if (!m_selection.isEmpty())
        QGuiApplication::clipboard()->setText(selectedText());
}

void RuvoTextView::paste()
{
    if (m_readOnly)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        insertText(text);
}

void RuvoTextView::undo()
{
    if (!m_undo.canUndo())
        return;
    const TextUndoStack::Step &step = m_undo.takeUndo();
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
        applyChange(change->position, change->inserted.size(), change->removed);
        notifyAccessibility(change->position, change->inserted, change->removed);
    }
    m_selection = step.before;
    finishUserEdit();
}

void RuvoTextView::redo()
{
    if (!m_undo.canRedo())
        return;
    const TextUndoStack::Step &step = m_undo.takeRedo();
    for (const TextChange &change : step.changes) {
        applyChange(change.position, change.removed.size(), change.inserted);
        notifyAccessibility(change.position, change.removed, change.inserted);
    }
    m_selection = step.after;
    finishUserEdit();
}

// --- line commands -------------------------------------------------------------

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
    if (m_readOnly)
        return;
    // Only the lines the selection touches are read: the edit never reaches
    // beyond them.
    const qsizetype start = m_selection.start();
    const qsizetype end = m_selection.end();
    const qsizetype from = m_text.lineStart(m_text.lineAt(start));
    const qsizetype lastLine = m_text.lineAt(end);
    const qsizetype to = lastLine + 1 < m_text.lineCount() ? m_text.lineStart(lastLine + 1) : m_text.size();
    const QString lines = m_text.mid(from, to - from);

    std::optional<LineEdit> edit = makeEdit(lines, TextRange{start - from, end - start});
    if (!edit)
        return;
    edit->range.location += from;
    edit->selection.location += from;
    applyLineEdit(*edit, actionName);
}

void RuvoTextView::applyLineEdit(const LineEdit &edit, const QString &actionName)
{
    if (m_readOnly)
        return;
    replace(edit.range.location, edit.range.length, edit.replacement, TextUndoStack::Kind::Other, actionName);
    m_selection = {edit.selection.location, edit.selection.end()};
    finishUserEdit();
}

// --- caret and selection -----------------------------------------------------

void RuvoTextView::setSelection(qsizetype anchor, qsizetype position)
{
    const qsizetype size = m_text.size();
    const TextSelection selection{std::clamp<qsizetype>(anchor, 0, size), std::clamp<qsizetype>(position, 0, size)};
    m_preferredX.reset();
    m_undo.closeStep();
    if (selection == m_selection)
        return;
    m_selection = selection;
    viewport()->update();
    restartBlink();
    updateSelectionClipboard();
    emit selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(m_selection.position));
        QAccessible::updateAccessibility(&event);
    }
}

void RuvoTextView::moveTo(qsizetype position, bool keepAnchor, bool keepPreferredX)
{
    const std::optional<qreal> preferredX = m_preferredX;
    setSelection(keepAnchor ? m_selection.anchor : position, position);
    if (keepPreferredX)
        m_preferredX = preferredX;
    ensureCursorVisible();
}

void RuvoTextView::selectAll()
{
    setSelection(0, m_text.size());
}

void RuvoTextView::updateSelectionClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && !m_selection.isEmpty())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

qsizetype RuvoTextView::nextPosition(qsizetype position, Unit unit)
{
    if (position >= m_text.size())
        return m_text.size();
    const TextPiece piece = m_layouts.pieceAt(position);
    if (position >= piece.end) // over the line break, "\r\n" included
        return piece.line + 1 < m_text.lineCount() ? m_text.lineStart(piece.line + 1) : m_text.size();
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
            return m_text.lineEnd(piece.line - 1);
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
            return rows > 0 ? m_text.size() : 0;
        row = *next;
    }
    const QTextLine line = m_layouts.line(row);
    qsizetype target = row.piece.start + line.xToCursor(*m_preferredX);
    // The end of a wrapped screen line is where the next one starts.
    const qsizetype rowEnd = m_layouts.rowEnd(row);
    if (target >= rowEnd && rowEnd < row.piece.end && target > m_layouts.rowStart(row))
        target = previousPosition(rowEnd, Unit::Character);
    return target;
}

void RuvoTextView::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    const bool keep = mode == QTextCursor::KeepAnchor;
    const qsizetype position = m_selection.position;
    const auto isRightToLeft = [this](qsizetype at) {
        const TextPiece piece = m_layouts.pieceAt(at);
        return m_layouts.layout(piece).text().isRightToLeft();
    };
    switch (operation) {
    case QTextCursor::Start: return moveTo(0, keep);
    case QTextCursor::End: return moveTo(m_text.size(), keep);
    case QTextCursor::StartOfBlock: return moveTo(m_text.lineStart(m_text.lineAt(position)), keep);
    case QTextCursor::EndOfBlock: return moveTo(m_text.lineEnd(m_text.lineAt(position)), keep);
    case QTextCursor::StartOfLine: return moveTo(m_layouts.rowStart(m_layouts.rowAt(position)), keep);
    case QTextCursor::EndOfLine: {
        const TextRow row = m_layouts.rowAt(position);
        const qsizetype end = m_layouts.rowEnd(row);
        // a wrapped screen line ends before the space it broke at
        const bool wrapped = end < row.piece.end || !row.piece.isLastOfLine();
        return moveTo(wrapped && end > m_layouts.rowStart(row) && m_text.at(end - 1).isSpace() ? end - 1 : end, keep);
    }
    case QTextCursor::NextBlock: {
        const qsizetype line = m_text.lineAt(position);
        return moveTo(line + 1 < m_text.lineCount() ? m_text.lineStart(line + 1) : m_text.size(), keep);
    }
    case QTextCursor::PreviousBlock: {
        const qsizetype line = m_text.lineAt(position);
        return moveTo(line > 0 ? m_text.lineStart(line - 1) : 0, keep);
    }
    case QTextCursor::Right:
    case QTextCursor::Left:
    case QTextCursor::NextCharacter:
    case QTextCursor::PreviousCharacter: {
        bool forward = operation == QTextCursor::Right || operation == QTextCursor::NextCharacter;
        if (!keep && !m_selection.isEmpty() && (operation == QTextCursor::Right || operation == QTextCursor::Left))
            return moveTo(forward != isRightToLeft(position) ? m_selection.end() : m_selection.start(), false);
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

// --- scrolling -------------------------------------------------------------

qreal RuvoTextView::textTop() const
{
    return m_topPosition == 0 ? kTextInset : 0;
}

qsizetype RuvoTextView::rowStartAt(qsizetype position)
{
    return m_layouts.rowStart(m_layouts.rowAt(std::clamp<qsizetype>(position, 0, m_text.size())));
}

// The top that shows the last screen line at the bottom: scrolling stops there.
qsizetype RuvoTextView::maximumTop()
{
    if (m_maximumTop >= 0)
        return m_maximumTop;
    const qreal available = viewport()->height() - kTextInset;
    TextRow row = m_layouts.rowAt(m_text.size());
    qreal used = m_layouts.line(row).height();
    while (true) {
        const std::optional<TextRow> previous = m_layouts.previousRow(row);
        if (!previous)
            break;
        const qreal height = m_layouts.line(*previous).height();
        if (used + height > available)
            break;
        used += height;
        row = *previous;
    }
    m_maximumTop = m_layouts.rowStart(row);
    if (m_maximumTop > 0 && !m_layouts.previousRow(row))
        m_maximumTop = 0;
    return m_maximumTop;
}

void RuvoTextView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const bool syncing = m_syncingScrollBar;
    m_syncingScrollBar = true;
    const qsizetype maximum = std::max<qsizetype>(0, maximumTop());
    bar->setRange(0, int(std::min<qsizetype>(maximum, INT_MAX)));
    // A screenful of this text, so the thumb has a sensible size.
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    const qsizetype rows = std::max<qsizetype>(1, qsizetype(viewport()->height() / lineHeight));
    const qsizetype perRow = std::max<qsizetype>(1, m_text.size() / std::max<qsizetype>(1, m_text.lineCount()));
    bar->setPageStep(int(std::clamp<qsizetype>(rows * perRow, 1, INT_MAX / 2)));
    bar->setSingleStep(int(std::clamp<qsizetype>(perRow, 1, INT_MAX / 2)));
    bar->setValue(int(std::min(m_topPosition, maximum)));
    m_syncingScrollBar = syncing;
}

void RuvoTextView::scrollContentsBy(int, int)
{
    if (m_syncingScrollBar)
        return;
    m_topPosition = rowStartAt(verticalScrollBar()->value());
    viewport()->update();
    emit viewUpdated();
}

void RuvoTextView::setTop(qsizetype position)
{
    const qsizetype top = std::min(rowStartAt(position), std::max<qsizetype>(0, maximumTop()));
    if (top == m_topPosition)
        return;
    m_topPosition = top;
    updateScrollBar();
    viewport()->update();
    emit viewUpdated();
}

void RuvoTextView::scrollToPosition(qsizetype position)
{
    setTop(position);
}

void RuvoTextView::scrollRows(int rows)
{
    TextRow row = m_layouts.rowAt(m_topPosition);
    for (int i = 0; i != rows; rows > 0 ? ++i : --i) {
        const std::optional<TextRow> next = rows > 0 ? m_layouts.nextRow(row) : m_layouts.previousRow(row);
        if (!next)
            break;
        row = *next;
    }
    setTop(m_layouts.rowStart(row));
}

void RuvoTextView::revealRange(qsizetype start, qsizetype end, int margin)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    end = std::clamp<qsizetype>(end, start, m_text.size());
    const qreal height = viewport()->height();
    const QRectF first = rowRect(start);
    const QRectF last = rowRect(end);
    if (first.top() - margin >= 0 && last.bottom() + margin <= height)
        return;
    if (first.top() - margin < 0 || last.bottom() - first.top() + 2 * margin > height) {
        // Up to `margin` above the range's first line.
        TextRow row = m_layouts.rowAt(start);
        qreal above = 0;
        while (true) {
            const std::optional<TextRow> previous = m_layouts.previousRow(row);
            if (!previous || above + m_layouts.line(*previous).height() > margin)
                break;
            above += m_layouts.line(*previous).height();
            row = *previous;
        }
        setTop(m_layouts.rowStart(row));
        return;
    }
    // The range's last line `margin` above the bottom.
    TextRow row = m_layouts.rowAt(end);
    qreal used = m_layouts.line(row).height() + margin;
    while (true) {
        const std::optional<TextRow> previous = m_layouts.previousRow(row);
        if (!previous || used + m_layouts.line(*previous).height() > height)
            break;
        used += m_layouts.line(*previous).height();
        row = *previous;
    }
    setTop(m_layouts.rowStart(row));
}

void RuvoTextView::ensureCursorVisible()
{
    const qsizetype position = m_selection.position;
    const QRectF rect = rowRect(position);
    if (rect.top() >= 0 && rect.bottom() <= viewport()->height())
        return;
    if (rect.top() < 0) {
        setTop(position);
        return;
    }
    TextRow row = m_layouts.rowAt(position);
    qreal used = m_layouts.line(row).height();
    while (true) {
        const std::optional<TextRow> previous = m_layouts.previousRow(row);
        if (!previous || used + m_layouts.line(*previous).height() > viewport()->height())
            break;
        used += m_layouts.line(*previous).height();
        row = *previous;
    }
    setTop(m_layouts.rowStart(row));
}

QRectF RuvoTextView::rowRect(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    const TextRow target = m_layouts.rowAt(position);
    TextRow row = m_layouts.rowAt(m_topPosition);
    const qreal limit = viewport()->height() * 2 + 100;
    if (position < m_topPosition) {
        // Above the view: measured upwards, as far as a screen or two.
        qreal y = textTop();
        while (!(row == target)) {
            const std::optional<TextRow> previous = m_layouts.previousRow(row);
            if (!previous || y < -limit)
                return QRectF(kTextInset, -limit - 1, m_layouts.width(), 1);
            row = *previous;
            y -= m_layouts.line(row).height();
        }
        return QRectF(kTextInset, y, m_layouts.width(), m_layouts.line(row).height());
    }
    qreal y = textTop();
    while (!(row == target)) {
        y += m_layouts.line(row).height();
        const std::optional<TextRow> next = m_layouts.nextRow(row);
        if (!next || y > limit)
            return QRectF(kTextInset, limit + 1, m_layouts.width(), 1);
        row = *next;
    }
    return QRectF(kTextInset, y, m_layouts.width(), m_layouts.line(row).height());
}

QRectF RuvoTextView::caretRect(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    const QRectF row = rowRect(position);
    const TextRow textRow = m_layouts.rowAt(position);
    const QTextLine line = m_layouts.line(textRow);
    const qreal x = kTextInset + line.cursorToX(int(position - textRow.piece.start));
    return QRectF(x, row.top(), 1, row.height());
}

QRect RuvoTextView::cursorRect() const
{
    return const_cast<RuvoTextView *>(this)->caretRect(m_selection.position).toAlignedRect();
}

qsizetype RuvoTextView::positionAt(const QPointF &point)
{
    TextRow row = m_layouts.rowAt(m_topPosition);
    qreal y = textTop();
    if (point.y() < y) {
        const std::optional<TextRow> previous = m_layouts.previousRow(row);
        if (previous && point.y() < 0)
            row = *previous;
    } else {
        while (point.y() >= y + m_layouts.line(row).height()) {
            const std::optional<TextRow> next = m_layouts.nextRow(row);
            if (!next)
                return m_text.size();
            y += m_layouts.line(row).height();
            row = *next;
        }
    }
    const QTextLine line = m_layouts.line(row);
    qsizetype position = row.piece.start + line.xToCursor(point.x() - kTextInset);
    const qsizetype rowEnd = m_layouts.rowEnd(row);
    if (position >= rowEnd && rowEnd < row.piece.end && position > m_layouts.rowStart(row))
        position = previousPosition(rowEnd, Unit::Character);
    return position;
}

qsizetype RuvoTextView::firstVisibleLine()
{
    return m_text.lineAt(m_topPosition);
}

QList<RuvoTextView::VisibleLine> RuvoTextView::visibleLines()
{
    QList<VisibleLine> lines;
    const qreal height = viewport()->height();
    TextRow row = m_layouts.rowAt(m_topPosition);
    qreal y = textTop();
    while (y < height) {
        const QTextLine line = m_layouts.line(row);
        if (row.index == 0 && row.piece.isFirstOfLine())
            lines.append({row.piece.line, y, line.height()});
        y += line.height();
        const std::optional<TextRow> next = m_layouts.nextRow(row);
        if (!next)
            break;
        row = *next;
    }
    return lines;
}

void RuvoTextView::setViewportInsets(int left, int top)
{
    setViewportMargins(left, top, 0, 0);
}

void RuvoTextView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    const int steps = event->angleDelta().y() / 40; // 120 per notch, three lines a notch
    if (steps != 0)
        scrollRows(-steps);
    event->accept();
}

// --- painting --------------------------------------------------------------

QList<QTextLayout::FormatRange> RuvoTextView::selectionFormats(const TextPiece &piece) const
{
    QList<QTextLayout::FormatRange> formats;
    const auto add = [&](qsizetype start, qsizetype end, const QBrush &background, const QBrush &foreground) {
        start = std::max(start, piece.start);
        end = std::min(end, piece.end);
        if (end <= start)
            return;
        QTextLayout::FormatRange range;
        range.start = int(start - piece.start);
        range.length = int(end - start);
        range.format.setBackground(background);
        range.format.setForeground(foreground);
        formats.append(range);
    };
    if (!m_selection.isEmpty() && m_preedit.isEmpty()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        add(m_selection.start(), m_selection.end(), palette().brush(group, QPalette::Highlight),
            palette().brush(group, QPalette::HighlightedText));
    }
    return formats;
}

void RuvoTextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRectF clip = event->rect();
    painter.setClipRect(clip);
    const qreal height = viewport()->height();
    TextRow row = m_layouts.rowAt(m_topPosition);
    TextPiece piece = row.piece;
    qreal pieceTop = textTop() - m_layouts.line(row).y();
    const bool showCaret = m_caretShown && hasFocus() && !m_readOnly;
    while (pieceTop < height) {
        QTextLayout &layout = m_layouts.layout(piece);
        const QPointF origin(kTextInset, pieceTop);
        const qreal pieceHeight = layout.lineCount() > 0
                                      ? layout.lineAt(layout.lineCount() - 1).rect().bottom()
                                      : QFontMetricsF(font()).lineSpacing();
        if (pieceTop + pieceHeight >= clip.top())
            layout.draw(&painter, origin, selectionFormats(piece), clip);
        const auto caretIn = [&](qsizetype position) {
            return position >= piece.start && position <= piece.end && m_layouts.pieceAt(position) == piece;
        };
        if (showCaret && caretIn(m_selection.position)) {
            int offset = int(m_selection.position - piece.start);
            if (!m_preedit.isEmpty())
                offset += layout.preeditAreaText().isEmpty() ? 0 : int(m_preedit.size());
            layout.drawCursor(&painter, origin, offset, 1);
        }
        if (m_dropCaret && caretIn(*m_dropCaret))
            layout.drawCursor(&painter, origin, int(*m_dropCaret - piece.start), 2);
        pieceTop += pieceHeight;
        const std::optional<TextPiece> next = m_layouts.nextPiece(piece);
        if (!next)
            break;
        piece = *next;
    }
}

void RuvoTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void RuvoTextView::restartBlink()
{
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    viewport()->update();
}

void RuvoTextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
        return;
    }
    if (event->timerId() == m_autoScroll.timerId()) {
        const int height = viewport()->height();
        if (m_lastMouse.y() < 0)
            scrollRows(-1);
        else if (m_lastMouse.y() > height)
            scrollRows(1);
        else
            m_autoScroll.stop();
        if (m_selecting)
            moveTo(positionAt(m_lastMouse), true);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void RuvoTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_layouts.setFont(font());
        updateTabStopDistance();
        emit editorFontChanged();
    }
}

void RuvoTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void RuvoTextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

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
        if (key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !m_readOnly) {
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
        const qsizetype target = verticalMove(m_selection.position, down ? rows : -rows);
        scrollRows(down ? rows : -rows);
        moveTo(target, keep, true);
        return;
    }
    if (event == QKeySequence::Copy)
        return copy();
    if (event == QKeySequence::SelectAll)
        return selectAll();
    if (m_readOnly) {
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
    if (m_readOnly) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qsizetype start = m_selection.start();
        qsizetype end = m_selection.end();
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            start = std::clamp<qsizetype>(m_selection.position + event->replacementStart(), 0, m_text.size());
            end = std::clamp<qsizetype>(start + event->replacementLength(), start, m_text.size());
        }
        m_selection = {start, end};
        insertText(event->commitString());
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
    m_layouts.setPreedit(m_selection.position, m_preedit, formats);
    viewport()->update();
    emit viewUpdated();
    event->accept();
}

QVariant RuvoTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype position = m_selection.position;
    const qsizetype line = m_text.lineAt(position);
    // The surrounding text is the caret's line, or a stretch of a long one.
    constexpr qsizetype kSurrounding = 1000;
    const qsizetype from = std::max(m_text.lineStart(line), position - kSurrounding);
    const qsizetype to = std::min(m_text.lineEnd(line), position + kSurrounding);
    switch (query) {
    case Qt::ImEnabled: return !m_readOnly;
    case Qt::ImCursorRectangle: return QRectF(cursorRect().translated(viewport()->pos()));
    case Qt::ImAnchorRectangle: return QRectF(cursorRect().translated(viewport()->pos()));
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return int(position - from);
    case Qt::ImAnchorPosition: return int(std::clamp(m_selection.anchor, from, to) - from);
    case Qt::ImSurroundingText: return m_text.mid(from, to - from);
    case Qt::ImCurrentSelection: return m_text.mid(m_selection.start(), std::min<qsizetype>(m_selection.end() - m_selection.start(), kSurrounding));
    case Qt::ImAbsolutePosition: return QVariant::fromValue(qlonglong(position));
    case Qt::ImTextBeforeCursor: return m_text.mid(from, position - from);
    case Qt::ImTextAfterCursor: return m_text.mid(position, to - position);
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    case Qt::ImReadOnly: return m_readOnly;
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
        if (!m_readOnly && clipboard->supportsSelection()) {
            setCursorPosition(position);
            insertText(clipboard->text(QClipboard::Selection));
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (!shift && !m_selection.isEmpty() && position > m_selection.start() && position < m_selection.end()) {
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
    while (wordEnd > start && m_text.at(wordEnd - 1).isSpace())
        --wordEnd;
    m_granularity = Granularity::Word;
    m_selecting = true;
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
        const Qt::DropAction action = drag->exec(m_readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction,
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
            position = previousPosition(position + 1 <= m_text.size() ? position + 1 : position, Unit::Word);
        const qsizetype anchor = position >= m_pressSelection.start() ? m_pressSelection.start() : m_pressSelection.end();
        setSelection(anchor, position);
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
        moveTo(positionAt(event->position()), false);
    }
    m_selecting = false;
    m_autoScroll.stop();
}

bool RuvoTextView::canInsertFrom(const QMimeData *data) const
{
    return !m_readOnly && data && data->hasText();
}

void RuvoTextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!canInsertFrom(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void RuvoTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!canInsertFrom(event->mimeData())) {
        event->ignore();
        return;
    }
    m_dropCaret = positionAt(event->position());
    if (event->source() == this && *m_dropCaret > m_selection.start() && *m_dropCaret < m_selection.end())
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
    const qsizetype at = positionAt(event->position());
    const QString text = withNewLineBreaks(event->mimeData()->text());
    const TextSelection source = m_selection;
    const bool moveHere = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (moveHere && at >= source.start() && at <= source.end()) {
        event->ignore();
        return;
    }
    m_selection = {at, at};
    replace(at, 0, text, TextUndoStack::Kind::Other);
    qsizetype insertedAt = at;
    if (moveHere) {
        // The original goes in the same undo step.
        const qsizetype start = source.start() + (at < source.start() ? text.size() : 0);
        replace(start, source.end() - source.start(), QString(), TextUndoStack::Kind::Other, {}, true);
        if (at > source.start())
            insertedAt -= source.end() - source.start();
    }
    m_selection = {insertedAt, insertedAt + text.size()};
    finishUserEdit();
    setFocus(Qt::MouseFocusReason);
    event->acceptProposedAction();
}

QMenu *RuvoTextView::createContextMenu()
{
    auto *menu = new QMenu(this);
    const auto add = [&](const QString &title, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction *action = menu->addAction(title, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    const bool selected = !m_selection.isEmpty();
    add(tr("&Undo"), QKeySequence::Undo, !m_readOnly && isUndoAvailable(), &RuvoTextView::undo);
    add(tr("&Redo"), QKeySequence::Redo, !m_readOnly && isRedoAvailable(), &RuvoTextView::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, !m_readOnly && selected, &RuvoTextView::cut);
    add(tr("&Copy"), QKeySequence::Copy, selected, &RuvoTextView::copy);
    add(tr("&Paste"), QKeySequence::Paste, !m_readOnly && !QGuiApplication::clipboard()->text().isEmpty(),
        &RuvoTextView::paste);
    add(tr("Delete"), QKeySequence::Delete, !m_readOnly && selected, &RuvoTextView::deleteSelection);
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !m_text.isEmpty(), &RuvoTextView::selectAll);
    return menu;
}

void RuvoTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- accessibility -------------------------------------------------------------

void RuvoTextView::notifyAccessibility(qsizetype position, const QString &removed, const QString &inserted)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextUpdateEvent event(this, int(position), removed, inserted);
    QAccessible::updateAccessibility(&event);
}

// --- the Edit menu -------------------------------------------------------------

bool RuvoTextView::respondsTo(CommandId command) const
{
    switch (command) {
    case CommandId::ShiftRight:
    case CommandId::ShiftLeft:
    case CommandId::Undo:
    case CommandId::Redo:
    case CommandId::Cut:
    case CommandId::Copy:
    case CommandId::Paste:
    case CommandId::SelectAll:
        return true;
    default:
        return false;
    }
}

bool RuvoTextView::canPerform(CommandId command) const
{
    switch (command) {
    case CommandId::ShiftRight: return canShiftRight();
    case CommandId::ShiftLeft: return canShiftLeft();
    case CommandId::Undo: return !m_readOnly && isUndoAvailable();
    case CommandId::Redo: return !m_readOnly && isRedoAvailable();
    case CommandId::Cut: return !m_readOnly && !m_selection.isEmpty();
    case CommandId::Copy: return !m_selection.isEmpty();
    case CommandId::Paste: return !m_readOnly && QGuiApplication::clipboard()->mimeData()
                                  && QGuiApplication::clipboard()->mimeData()->hasText();
    case CommandId::SelectAll: return true;
    default: return false;
    }
}

void RuvoTextView::perform(CommandId command)
{
    switch (command) {
    case CommandId::ShiftRight: shiftRight(); break;
    case CommandId::ShiftLeft: shiftLeft(); break;
    case CommandId::Undo: undo(); break;
    case CommandId::Redo: redo(); break;
    case CommandId::Cut: cut(); break;
    case CommandId::Copy: copy(); break;
    case CommandId::Paste: paste(); break;
    case CommandId::SelectAll: selectAll(); break;
    default: break;
    }
}

QString RuvoTextView::title(CommandId command, const QString &menuTitle) const
{
    const QString name = command == CommandId::Undo   ? undoActionName()
                         : command == CommandId::Redo ? redoActionName()
                                                      : QString();
    return name.isEmpty() ? menuTitle : menuTitle + QLatin1Char(' ') + name;
}

} // namespace ruvo
