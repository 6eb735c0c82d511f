// Scrolling by screen lines and painting the lines in view.
#include "editor/RuvoTextView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QGuiApplication>

#include <algorithm>

namespace ruvo {

// --- scrolling -------------------------------------------------------------

qreal RuvoTextView::textTop() const
{
    // The inset above the text belongs to the first row and scrolls away with it; from any other
    // top, rows start right at the viewport's edge.
    return m_topPosition == 0 ? kTextInset : 0;
}

qsizetype RuvoTextView::rowStartAt(qsizetype position)
{
    return m_layouts.rowStart(m_layouts.rowAt(std::clamp<qsizetype>(position, 0, textStorage().size())));
}

// The highest row whose lines down to (not including) `row` fit in `height`.
TextRow RuvoTextView::highestRowWithin(TextRow row, qreal height)
{
    qreal used = 0;
    while (const std::optional<TextRow> previous = m_layouts.previousRow(row)) {
        const qreal lineHeight = m_layouts.rowHeight(*previous);
        if (used + lineHeight > height)
            break;
        used += lineHeight;
        row = *previous;
    }
    return row;
}

// The top that shows the last screen line at the bottom: scrolling stops there.
qsizetype RuvoTextView::maximumTop()
{
    if (m_maximumTop >= 0)
        return m_maximumTop;
    const TextRow last = m_layouts.rowAt(textStorage().size());
    const qreal available = viewport()->height() - kTextInset - m_layouts.rowHeight(last);
    m_maximumTop = m_layouts.rowStart(highestRowWithin(last, available));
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
    const qsizetype perRow = std::max<qsizetype>(1, textStorage().size() / std::max<qsizetype>(1, textStorage().lineCount()));
    bar->setPageStep(int(std::clamp<qsizetype>(rows * perRow, 1, INT_MAX / 2)));
    bar->setSingleStep(int(std::clamp<qsizetype>(perRow, 1, INT_MAX / 2)));
    bar->setValue(int(std::min(m_topPosition, maximum)));
    m_syncingScrollBar = syncing;
}

void RuvoTextView::scrollContentsBy(int, int)
{
    if (m_syncingScrollBar)
        return;
    // The pixel deltas Qt passes are of no use here, as the bar's value is a text position. It can
    // point into the middle of a row and is snapped to the row's start.
    m_topPosition = rowStartAt(verticalScrollBar()->value());
    viewport()->update();
    emit viewUpdated();
}

void RuvoTextView::setTop(qsizetype position)
{
    // No top lies beyond maximumTop(), however far down the caller asks. If the result is the
    // current top, nothing is repainted and viewUpdated() is not emitted.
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
    // Counts from 0 towards `rows` in either direction: for -3, i takes 0, -1 and -2 and stops at
    // -3. At the first or last row it ends early and keeps the row it reached.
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
    start = std::clamp<qsizetype>(start, 0, textStorage().size());
    end = std::clamp<qsizetype>(end, start, textStorage().size());
    const qreal height = viewport()->height();
    const QRectF first = rowRect(start);
    const QRectF last = rowRect(end);
    if (first.top() - margin >= 0 && last.bottom() + margin <= height)
        return;
    if (first.top() - margin < 0 || last.bottom() - first.top() + 2 * margin > height) {
        // Up to `margin` above the range's first line.
        setTop(m_layouts.rowStart(highestRowWithin(m_layouts.rowAt(start), margin)));
        return;
    }
    // The range's last line `margin` above the bottom.
    const TextRow row = m_layouts.rowAt(end);
    setTop(m_layouts.rowStart(highestRowWithin(row, height - margin - m_layouts.rowHeight(row))));
}

void RuvoTextView::ensureCursorVisible()
{
    const qsizetype position = m_text.selection().position;
    const QRectF rect = rowRect(position);
    if (rect.top() >= 0 && rect.bottom() <= viewport()->height())
        return;
    if (rect.top() < 0) {
        setTop(position);
        return;
    }
    // The caret's line at the bottom.
    const TextRow row = m_layouts.rowAt(position);
    setTop(m_layouts.rowStart(highestRowWithin(row, viewport()->height() - m_layouts.rowHeight(row))));
}

QRectF RuvoTextView::rowRect(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, textStorage().size());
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
            y -= m_layouts.rowHeight(row);
        }
        return QRectF(kTextInset, y, m_layouts.width(), m_layouts.rowHeight(row));
    }
    qreal y = textTop();
    while (!(row == target)) {
        y += m_layouts.rowHeight(row);
        const std::optional<TextRow> next = m_layouts.nextRow(row);
        if (!next || y > limit)
            return QRectF(kTextInset, limit + 1, m_layouts.width(), 1);
        row = *next;
    }
    return QRectF(kTextInset, y, m_layouts.width(), m_layouts.rowHeight(row));
}

QRectF RuvoTextView::caretRect(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, textStorage().size());
    const QRectF row = rowRect(position);
    const TextRow textRow = m_layouts.rowAt(position);
    const QTextLine line = m_layouts.line(textRow);
    const qreal x = kTextInset + line.cursorToX(int(position - textRow.piece.start));
    return QRectF(x, row.top(), 1, row.height());
}

QRect RuvoTextView::cursorRect() const
{
    return const_cast<RuvoTextView *>(this)->caretRect(m_text.selection().position).toAlignedRect();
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
        while (point.y() >= y + m_layouts.rowHeight(row)) {
            const std::optional<TextRow> next = m_layouts.nextRow(row);
            if (!next)
                return textStorage().size();
            y += m_layouts.rowHeight(row);
            row = *next;
        }
    }
    const QTextLine line = m_layouts.line(row);
    qsizetype position = row.piece.start + TextLayoutCache::cursorAt(m_layouts.layout(row.piece), line, point.x() - kTextInset);
    const qsizetype rowEnd = m_layouts.rowEnd(row);
    if (position >= rowEnd && rowEnd < row.piece.end && position > m_layouts.rowStart(row))
        position = previousPosition(rowEnd, Unit::Character);
    return position;
}

qsizetype RuvoTextView::firstVisibleLine()
{
    return textStorage().lineAt(m_topPosition);
}

std::pair<qsizetype, qsizetype> RuvoTextView::visibleRange()
{
    return {m_topPosition, positionAt(QPointF(viewport()->width(), viewport()->height()))};
}

QList<RuvoTextView::VisibleLine> RuvoTextView::visibleLines()
{
    QList<VisibleLine> lines;
    const qreal height = viewport()->height();
    TextRow row = m_layouts.rowAt(m_topPosition);
    qreal y = textTop();
    while (y < height) {
        const QTextLine line = m_layouts.line(row);
        const qreal rowHeight = TextLayoutCache::rowHeight(line);
        if (row.index == 0 && row.piece.isFirstOfLine())
            lines.append({row.piece.line, y, rowHeight, y + TextLayoutCache::baseline(line)});
        y += rowHeight;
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
    // Ctrl with the wheel is passed on to the parent instead of scrolling.
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    // A positive delta means scrolling towards the start, hence the minus sign below: 120 gives 3
    // steps and scrollRows(-3).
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
    if (!m_text.selection().isEmpty() && m_preedit.isEmpty()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        add(m_text.selection().start(), m_text.selection().end(), palette().brush(group, QPalette::Highlight),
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
    const bool showCaret = m_caretShown && hasFocus() && !isReadOnly();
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
        // The caret spans its screen line's full height, on an empty line too
        // (where QTextLayout::drawCursor would draw it at half height).
        const auto drawCaret = [&](int offset, qreal width) {
            const QTextLine line = layout.lineForTextPosition(offset);
            if (!line.isValid())
                return;
            const QRectF rect(origin.x() + line.cursorToX(offset), origin.y() + line.y(), width,
                              TextLayoutCache::rowHeight(line));
            painter.fillRect(rect, palette().brush(QPalette::Text));
        };
        if (showCaret && caretIn(m_text.selection().position)) {
            int offset = int(m_text.selection().position - piece.start);
            if (!m_preedit.isEmpty())
                offset += layout.preeditAreaText().isEmpty() ? 0 : int(m_preedit.size());
            drawCaret(offset, 1);
        }
        if (m_dropCaret && caretIn(*m_dropCaret))
            drawCaret(int(*m_dropCaret - piece.start), 2);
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
    // A new width can change where rows wrap, and a new height changes how many fit.
    relayout();
}

void RuvoTextView::restartBlink()
{
    m_caretShown = true;
    // The flash time covers a full on and off cycle, so the timer runs at half of it: 1000 ms
    // toggles the caret every 500 ms. At zero or less, blinking is off and the caret stays
    // visible.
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
        // Only a narrow strip around the caret is repainted on each blink.
        viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
        return;
    }
    // Each tick scrolls one row towards the side where the pointer was last seen, and stops the
    // timer once the pointer is level with the view.
    if (event->timerId() == m_autoScroll.timerId()) {
        const int height = viewport()->height();
        if (m_lastMouse.y() < 0)
            scrollRows(-1);
        else if (m_lastMouse.y() > height)
            scrollRows(1);
        else
            m_autoScroll.stop();
        // Runs after the scroll because positionAt() measures from the new top; the selection then
        // grows by the row that came into view.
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
        // The layouts and tab stops take the new font before the signal goes out, so listeners can
        // measure with it.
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
    // m_caretShown can stay as it is, since paintEvent() draws no caret without focus. The repaint
    // also switches the selection to its inactive colours.
    m_blink.stop();
    viewport()->update();
}

} // namespace ruvo
