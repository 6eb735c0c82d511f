#include "editor/RuvoTextView.h"

#include "config/TabStops.h"
#include "editor/DisplayFormatLayer.h"
#include "editor/RuvoTextViewAccessible.h"
#include "text/LineBreaks.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

namespace ruvo {

namespace {

// The first "\r\n" or "\r" of a text decides how new breaks are written.
QString firstBreakStyle(const TextStorage &text)
{
    if (text.lineCount() < 2)
        return QStringLiteral("\n");
    const QString first = text.mid(text.lineEnd(0), text.lineStart(1) - text.lineEnd(0));
    return first.startsWith(u'\r') ? first : QStringLiteral("\n");
}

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
    m_layouts.refreshFormats();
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
        if (!isLineBreak(c.unicode())) {
            result += c;
            continue;
        }
        if (i + 1 < text.size() && isCrLf(c.unicode(), text[i + 1].unicode()))
            ++i;
        result += m_newLineBreak;
    }
    return result;
}

void RuvoTextView::applyChange(qsizetype position, qsizetype length, const QString &text)
{
    const qsizetype oldLines = m_text.lineCount();
    m_text = m_text.replaced(position, length, text);
    m_layouts.replaceText(m_text, position, length, text.size());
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
