#include "export/DocumentSlicePainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

namespace ruvo {

namespace {

// What the layout is told to draw stays a sixteenth of a point inside the
// slice, so boxes that merely touch an edge do not count as crossing it. A
// sixteenth is exact in the layout's fixed-point positions.
constexpr qreal kEdge = 1.0 / 16;

// A line of inline objects only (pictures): drawn wherever it shows, since
// a picture cut by a page's edge must appear in both parts.
bool holdsNoText(const QTextBlock &block, const QTextLine &line)
{
    const QString text = block.text().mid(line.textStart(), line.textLength());
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == QChar::ObjectReplacementCharacter || c.isSpace(); });
}

} // namespace

DocumentSlicePainter::DocumentSlicePainter(QTextDocument &document, const QPalette &palette, qreal width)
    : m_document(document)
    , m_palette(palette)
    , m_width(width)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        if (!block.isVisible() || !lines || lines->lineCount() == 0)
            continue;
        // The bounding rectangle's corner is the layout's position in the document.
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        m_blocks.append({block, origin, lines->boundingRect().translated(origin)});
    }
}

void DocumentSlicePainter::draw(QPainter &painter, qreal top, qreal height, Lines shown) const
{
    const qreal clipTop = top + kEdge;
    const qreal clipBottom = top + height - kEdge;

    // The layout skips blocks outside its clip and draws those inside whole;
    // the ones across an edge are hidden from it and drawn below.
    QList<const BlockLines *> crossing;
    for (const BlockLines &lines : m_blocks) {
        const bool meets = lines.rect.bottom() >= clipTop && lines.rect.top() <= clipBottom;
        if (meets && (lines.rect.top() < clipTop || lines.rect.bottom() > clipBottom)) {
            crossing.append(&lines);
            QTextBlock(lines.block).setVisible(false);
        }
    }

    painter.save();
    painter.setClipRect(QRectF(0, 0, m_width, height), Qt::IntersectClip);
    painter.translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = m_palette;
    context.clip = QRectF(0, clipTop, m_width, clipBottom - clipTop);
    m_document.documentLayout()->draw(&painter, context);
    for (const BlockLines *lines : std::as_const(crossing)) {
        QTextBlock(lines->block).setVisible(true);
        drawCrossingBlock(painter, *lines, top, top + height, shown);
    }
    painter.restore();
}

QList<std::pair<qreal, qreal>> DocumentSlicePainter::textInk(qreal top, qreal height) const
{
    // Above nine tenths of the ascent lie only accents, too short to make a
    // band of their own; a PDF reader's capitals may reach a little higher
    // than the search bitmap's.
    constexpr qreal kInkAscent = 0.9;
    QList<std::pair<qreal, qreal>> spans;
    for (const BlockLines &lines : m_blocks) {
        if (lines.rect.bottom() < top || lines.rect.top() > top + height)
            continue;
        const QTextLayout *layout = lines.block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (holdsNoText(lines.block, line))
                continue;
            const qreal baseline = lines.origin.y() + line.y() + line.ascent() - top;
            const qreal inkTop = baseline - kInkAscent * line.ascent();
            const qreal inkBottom = baseline + line.descent();
            if (inkBottom > 0 && inkTop < height)
                spans.append({inkTop, inkBottom});
        }
    }
    return spans;
}

// What the layout draws for a block, with each text line only where its
// baseline lies unless every line that meets the slice is asked for.
void DocumentSlicePainter::drawCrossingBlock(QPainter &painter, const BlockLines &lines, qreal top, qreal bottom,
                                             Lines shownLines) const
{
    const QTextBlockFormat format = lines.block.blockFormat();
    if (format.background().style() != Qt::NoBrush)
        painter.fillRect(lines.rect, format.background());

    painter.save();
    painter.setPen(m_palette.color(QPalette::Text));
    const QTextLayout *layout = lines.block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const qreal y = lines.origin.y() + line.y();
        const qreal baseline = y + line.ascent();
        const bool meets = y < bottom && y + line.height() > top;
        const bool shown = shownLines == Lines::WhereverTheyMeet || holdsNoText(lines.block, line)
            ? meets
            : baseline >= top && baseline < bottom;
        if (!shown)
            continue;
        if (i == 0 && lines.block.textList())
            drawListMarker(painter, lines);
        line.draw(&painter, lines.origin);
    }
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        const QRectF &r = lines.rect;
        const qreal width = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth).value(r.width());
        const qreal y = lines.block.length() == 1 ? r.center().y() : r.bottom();
        painter.setPen(m_palette.color(QPalette::Dark));
        painter.drawLine(QLineF(r.center().x() - width / 2, y, r.center().x() + width / 2, y));
    }
    painter.restore();
}

// The bullet, number or check box the layout puts before a list item's first
// line, placed and sized as the layout does.
void DocumentSlicePainter::drawListMarker(QPainter &painter, const BlockLines &lines) const
{
    const QTextBlock &block = lines.block;
    QTextList *list = block.textList();
    const QTextBlockFormat blockFormat = block.blockFormat();
    const QTextCharFormat charFormat = QTextCursor(block).charFormat();
    QPaintDevice *device = m_document.documentLayout()->paintDevice();
    const QFont font = device ? QFont(charFormat.font(), device) : charFormat.font();
    const QFontMetrics metrics(font);
    const int style = blockFormat.hasProperty(QTextFormat::ListStyle) ? blockFormat.intProperty(QTextFormat::ListStyle)
                                                                       : list->format().style();

    QString number;
    QSizeF size;
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        number = list->itemText(block);
        size = QSizeF(metrics.horizontalAdvance(number), metrics.height());
        break;
    case QTextListFormat::ListSquare:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListDisc:
        size = QSizeF(metrics.lineSpacing() / 3, metrics.lineSpacing() / 3);
        break;
    default:
        return;
    }

    const Qt::LayoutDirection direction = block.textDirection();
    const QRectF firstLine = block.layout()->lineAt(0).naturalTextRect();
    QPointF position = lines.origin.toPoint() + firstLine.topLeft().toPoint();
    if (direction == Qt::RightToLeft)
        position.rx() += firstLine.width();
    QRectF r(position, size);
    const qreal gap = metrics.horizontalAdvance(QLatin1Char(' '));
    r.translate(direction == Qt::LeftToRight ? -gap - size.width() : gap, metrics.height() / 2.0 - size.height() / 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QBrush foreground = charFormat.foreground();
    if (foreground.style() == Qt::NoBrush)
        foreground = m_palette.text();
    painter.setPen(QPen(foreground, 0));
    const QBrush text = m_palette.brush(QPalette::Text);

    const bool checkBox = blockFormat.marker() != QTextBlockFormat::MarkerType::NoMarker;
    if (checkBox) {
        const int inset = metrics.lineSpacing() / 6;
        r.adjust(-inset, 0, -inset, 0);
        if (blockFormat.marker() == QTextBlockFormat::MarkerType::Checked) {
            painter.setPen(QPen(painter.pen().color(), 2));
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomLeft());
            painter.setPen(QPen(painter.pen().color(), 0));
        }
        painter.drawRect(r.adjusted(-inset, -inset, inset, inset));
    }

    if (!number.isEmpty()) {
        QTextLayout numberLayout(number, font, device);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(direction);
        numberLayout.setTextOption(option);
        numberLayout.beginLayout();
        QTextLine line = numberLayout.createLine();
        if (line.isValid())
            line.setLeadingIncluded(true);
        numberLayout.endLayout();
        numberLayout.draw(&painter, QPointF(r.left(), position.y()));
    } else if (!checkBox) {
        if (style == QTextListFormat::ListSquare) {
            painter.fillRect(r, text);
        } else if (style == QTextListFormat::ListCircle) {
            painter.setPen(QPen(text, 0));
            painter.drawEllipse(r.translated(0.5, 0.5));
        } else {
            painter.setBrush(text);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(r);
        }
    }
    painter.restore();
}

} // namespace ruvo
