#include "editor/LineNumberRulerView.h"

#include "editor/RuvoTextView.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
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

// Drops one digit per round until a single one is left: 1234, 123, 12, 1 gives 4. Zero gives 1.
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
    connect(textView, &RuvoTextView::lineCountChanged, this, &LineNumberRulerView::refresh);
    connect(textView, &RuvoTextView::editorFontChanged, this, &LineNumberRulerView::refresh);
    // scrolling and edits: the labels move with the text
    connect(textView, &RuvoTextView::viewUpdated, this, qOverload<>(&QWidget::update));
}

qreal LineNumberRulerView::labelPointSize(qreal textPointSize)
{
    // 13 pt text gets 11 pt labels; 10 pt text would get 8 and is held at 9.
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
    // A font sized in pixels reports a point size of -1, so it takes the default label size just
    // as a missing text view does.
    const qreal textSize = m_textView ? m_textView->font().pointSizeF() : -1;
    font.setPointSizeF(textSize > 0 ? labelPointSize(textSize) : kDefaultLabelSize);
    return font;
}

void LineNumberRulerView::setRuleThickness(qreal thickness)
{
    // An exact comparison: the tolerance is applied by updateThickness(), so a direct call with
    // even a tiny difference is announced.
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
    // The count is capped before it is narrowed to int, as a larger one could otherwise turn
    // negative.
    const qreal thickness = thicknessFor(int(std::min<qsizetype>(m_textView->textStorage().lineCount(), INT_MAX)), digitWidth);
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
    for (const RuvoTextView::VisibleLine &line : m_textView->visibleLines()) {
        if (line.top >= dirtyBottom)
            break;
        if (line.top + line.height < dirtyTop)
            continue;
        // on the baseline of the line's first screen line, whatever it wraps into
        const QString label = QString::number(line.number + 1);
        const qreal x = m_ruleThickness - metrics.horizontalAdvance(label) - kLabelRightMargin;
        painter.drawText(QPointF(x, line.baseline), label);
        m_lastPainted.append({int(line.number + 1), line.top});
    }
}

} // namespace ruvo
