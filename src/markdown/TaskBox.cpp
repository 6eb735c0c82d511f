#include "markdown/TaskBox.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace ruvo {

QTextCharFormat TaskBox::format(const QTextCharFormat &around, bool checked)
{
    QTextCharFormat format = around;
    format.setObjectType(ObjectType);
    format.setProperty(Checked, checked);
    format.setToolTip(checked ? QStringLiteral("Done") : QStringLiteral("Open"));
    return format;
}

void TaskBox::install(QTextDocument *document, bool dark)
{
    document->documentLayout()->registerHandler(ObjectType, new TaskBox(dark, document));
}

// A box as high as the text's capitals, with a little room after it.
QSizeF TaskBox::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    const QFontMetricsF metrics(format.toCharFormat().font(), doc->documentLayout()->paintDevice());
    const qreal side = metrics.ascent() * 0.8;
    return {side + metrics.horizontalAdvance(u' ') * 0.5, side};
}

void TaskBox::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const qreal side = rect.height();
    const QRectF box(rect.left() + side * 0.05, rect.top() + side * 0.05, side * 0.9, side * 0.9);
    const bool checked = format.boolProperty(Checked);
    const QColor accent = m_dark ? QColor(0x44, 0x93, 0xf8) : QColor(0x09, 0x69, 0xda);
    const QColor border = m_dark ? QColor(0x9a, 0xa1, 0xa9) : QColor(0x81, 0x8b, 0x98);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = side * 0.18;
    if (checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(accent);
    } else {
        painter->setPen(QPen(border, qMax(1.0, side * 0.08)));
        painter->setBrush(Qt::NoBrush);
    }
    painter->drawRoundedRect(box, radius, radius);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        painter->setPen(QPen(Qt::white, qMax(1.0, side * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    painter->restore();
}

} // namespace ruvo
