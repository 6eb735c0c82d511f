#include "editor/LineNumberRulerView.h"

#include "editor/RuvoTextView.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr qreal kDefaultLabelSize = 12;
constexpr qreal kMinimumLabelSize = 9;
constexpr qreal kLabelRightMargin = 8;
constexpr qreal kThicknessPadding = 16;
constexpr qreal kMinimumThickness = 30;
// smaller changes are ignored so the ruler does not re-tile on every keystroke
constexpr qreal kThicknessTolerance = 0.5;

int decimalDigits(int value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

} // namespace

LineNumberRulerView::LineNumberRulerView(RuvoTextView *textView)
    : QWidget(textView)
    , m_textView(textView)
{
    setAutoFillBackground(false);
    // the line count changes only when blocks come or go
    connect(textView->document(), &QTextDocument::blockCountChanged, this, &LineNumberRulerView::refresh);
    connect(textView, &RuvoTextView::editorFontChanged, this, &LineNumberRulerView::refresh);
    // scrolling and edits: the labels move with the text
    connect(textView, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int) { update(); });
}

qreal LineNumberRulerView::labelPointSize(qreal textPointSize)
{
    return std::max(kMinimumLabelSize, textPointSize - 2);
}

qreal LineNumberRulerView::thicknessFor(int lineCount, qreal digitWidth)
{
    const int digits = std::max(2, decimalDigits(lineCount));
    return std::max(kMinimumThickness, digits * digitWidth + kThicknessPadding);
}

QFont LineNumberRulerView::labelFont() const
{
    // fixed-pitch, so every digit has the width the thickness is computed for
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const qreal textSize = m_textView ? m_textView->font().pointSizeF() : -1;
    font.setPointSizeF(textSize > 0 ? labelPointSize(textSize) : kDefaultLabelSize);
    return font;
}

void LineNumberRulerView::setRuleThickness(qreal thickness)
{
    if (thickness == m_ruleThickness)
        return;
    m_ruleThickness = thickness;
    emit ruleThicknessChanged(thickness);
}

void LineNumberRulerView::refresh()
{
    if (isHidden())
        return;
    updateThickness();
    update();
}

void LineNumberRulerView::updateThickness()
{
    if (!m_textView)
        return;
    const qreal digitWidth = std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(u'0'));
    // one block per line between line feeds, as the document splits them
    const qreal thickness = thicknessFor(m_textView->document()->blockCount(), digitWidth);
    if (std::abs(thickness - m_ruleThickness) > kThicknessTolerance)
        setRuleThickness(thickness);
}

void LineNumberRulerView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    m_lastPainted.clear();
    if (!m_textView)
        return;

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));

    // Ruler and viewport share their top edge, so viewport y is ruler y.
    const qreal viewportHeight = m_textView->viewport()->height();
    const qreal dirtyTop = event->rect().top();
    const qreal dirtyBottom = std::min<qreal>(event->rect().bottom() + 1, viewportHeight);
    for (QTextBlock block = m_textView->firstVisibleTextBlock(); block.isValid(); block = block.next()) {
        const QRectF blockRect = m_textView->blockRectInViewport(block);
        if (blockRect.top() >= dirtyBottom)
            break;
        if (blockRect.bottom() < dirtyTop || !block.isVisible())
            continue;
        // centred on the block's first screen line, whatever it wraps into
        const QTextLayout *layout = block.layout();
        const QRectF firstLine = layout && layout->lineCount() > 0 ? layout->lineAt(0).rect()
                                                                   : QRectF(0, 0, 0, blockRect.height());
        const qreal lineTop = blockRect.top() + firstLine.top();
        const QString label = QString::number(block.blockNumber() + 1);
        const qreal x = m_ruleThickness - metrics.horizontalAdvance(label) - kLabelRightMargin;
        const qreal y = lineTop + (firstLine.height() - metrics.height()) * 0.5;
        painter.drawText(QPointF(x, y + metrics.ascent()), label);
        m_lastPainted.append({block.blockNumber() + 1, lineTop});
    }
}

} // namespace ruvo
