#include "markdown/MissingImagePlaceholder.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>

namespace ruvo {

namespace {

// The secondary label colour of the appearance, with an extra opacity.
QColor secondary(bool dark, qreal opacity)
{
    QColor colour = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    colour.setAlphaF((dark ? 0.55 : 0.5) * opacity);
    return colour;
}

// A framed landscape with a sun: the "photo" symbol, drawn as paths so it
// stays vector in a PDF and needs no icon theme.
void paintPhotoSymbol(QPainter &painter, const QPointF &centre, qreal size, const QColor &colour)
{
    const qreal w = size * 1.25;
    const qreal h = size;
    const QRectF frame(centre.x() - w / 2, centre.y() - h / 2, w, h);
    const qreal line = size / 11;

    QPainterPath outline;
    outline.addRoundedRect(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), size / 7, size / 7);
    painter.setPen(QPen(colour, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    const QRectF inner = frame.adjusted(line * 2, line * 2, -line * 2, -line * 2);
    QPainterPath hills;
    hills.moveTo(inner.left(), inner.bottom());
    hills.lineTo(inner.left() + inner.width() * 0.35, inner.top() + inner.height() * 0.45);
    hills.lineTo(inner.left() + inner.width() * 0.6, inner.top() + inner.height() * 0.75);
    hills.lineTo(inner.left() + inner.width() * 0.75, inner.top() + inner.height() * 0.6);
    hills.lineTo(inner.right(), inner.bottom());
    hills.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(hills);
    const qreal sun = inner.height() * 0.22;
    painter.drawEllipse(QPointF(inner.left() + inner.width() * 0.75, inner.top() + sun), sun / 2 + line / 2,
                        sun / 2 + line / 2);
}

// Room between an inline stand-in's frame and its text, in points.
constexpr qreal kInlinePadding = 2;

void paintDashedBox(QPainter &painter, const QRectF &rect, qreal radius, qreal unitsPerPoint, bool dark)
{
    const qreal lineWidth = 1 * unitsPerPoint;
    QPainterPath box;
    box.addRoundedRect(rect, radius, radius);
    painter.fillPath(box, secondary(dark, 0.10));

    // The border lies inside the box, as an inner stroke does.
    const qreal inset = lineWidth / 2;
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    QPen pen(secondary(dark, 0.35), lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({4, 3}); // in units of the line width, which is one point
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

} // namespace

QSizeF MissingImagePlaceholder::inlineSize(const QString &label, const QFont &font, QPaintDevice *device,
                                          qreal unitsPerPoint)
{
    const QFontMetricsF metrics(font, device);
    // Only the ascent: the descent hangs below the baseline as the text's does.
    const qreal height = metrics.ascent();
    const qreal text = label.isEmpty() ? height * 1.25 : metrics.horizontalAdvance(label);
    return {text + 2 * kInlinePadding * unitsPerPoint, height};
}

void MissingImagePlaceholder::paintInline(QPainter &painter, const QRectF &rect, const QString &label,
                                          const QFont &font, QPaintDevice *device, qreal unitsPerPoint, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font, device);
    const QRectF box(rect.left(), rect.bottom() - metrics.ascent(), rect.width(), metrics.ascent() + metrics.descent());
    paintDashedBox(painter, box, 2 * unitsPerPoint, unitsPerPoint, dark);
    if (label.isEmpty()) {
        paintPhotoSymbol(painter, box.center(), box.height() * 0.7, secondary(dark, 0.60));
    } else {
        // Laid out as the document's own text is, for the device it was measured on.
        QTextLayout layout(label, font, device);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        painter.setPen(secondary(dark, 1.6));
        layout.draw(&painter, QPointF(rect.left() + kInlinePadding * unitsPerPoint, rect.bottom() - line.ascent()));
    }
    painter.restore();
}

void MissingImagePlaceholder::paint(QPainter &painter, const QRectF &rect, qreal unitsPerPoint, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintDashedBox(painter, rect, 4 * unitsPerPoint, unitsPerPoint, dark);
    paintPhotoSymbol(painter, rect.center(), 22 * unitsPerPoint * 0.8, secondary(dark, 0.60));
    painter.restore();
}

} // namespace ruvo
