#include "export/PlainTextPDF.h"

#include "config/FontResolver.h"
#include "config/TabStops.h"
#include "document/AppState.h"
#include "export/PaperPDFWriter.h"
#include "export/PDFExportDialogs.h"

#include <QRegularExpression>
#include <QTextLayout>

namespace ruvo {

namespace {

// The text's paragraphs; a final line break ends the last one instead of
// starting an empty one.
QStringList paragraphsOf(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2029]"));
    QStringList paragraphs = text.split(lineBreak);
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    return paragraphs;
}

// Where a laid-out line ends in `text`, with the option, on the PDF's metrics.
qreal lineEnd(const QString &text, const QFont &font, const QTextOption &option, QPaintDevice *device, qreal width)
{
    QTextLayout probe(text, font, device);
    probe.setTextOption(option);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLineWidth(width);
    probe.endLayout();
    return line.cursorToX(int(text.size()));
}

// Everything the column's lines share, measured for the PDF.
QTextOption columnOption(const QFont &font, int tabWidth, QPaintDevice *device, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTabs({});
    const qreal spaceWidth = lineEnd(QStringLiteral(" "), font, option, device, width);
    // Qt scales tab distances by the device's resolution over the screen's
    // (72/96 on the PDF); a probe finds the factor instead of assuming it.
    option.setTabStopDistance(100);
    const qreal scale = lineEnd(QStringLiteral("\t"), font, option, device, width) / 100;
    option.setTabStopDistance(tabInterval(spaceWidth, tabWidth) / (scale > 0 ? scale : 1));
    return option;
}

} // namespace

std::optional<QByteArray> plainTextPDF(const QString &text, qreal pointSize, const RuvoConfig &config, int maxPages)
{
    PaperPDFWriter pdf;
    const QRectF column = pdf.contentRect();
    QFont font = resolveFont(config.fontNames, pointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QTextOption option = columnOption(font, config.tabWidth, pdf.device(), column.width());

    QPainter *painter = pdf.beginPage();
    if (!painter)
        return std::nullopt;
    painter->setPen(Qt::black);
    int pageCount = 1;
    qreal pageY = 0;

    for (const QString &paragraph : paragraphsOf(text)) {
        QTextLayout layout(paragraph, font, pdf.device());
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(column.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();

        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (pageY > 0 && pageY + line.height() > column.height()) {
                if (pageCount == maxPages)
                    return pdf.finish();
                painter = pdf.beginPage();
                if (!painter)
                    return std::nullopt;
                painter->setPen(Qt::black);
                ++pageCount;
                pageY = 0;
            }
            line.draw(painter, column.topLeft() + QPointF(0, pageY - line.y()));
            pageY += line.height();
        }
    }
    return pdf.finish();
}

void exportPlainTextPDF(const AppState &state, const RuvoConfig &config, QWidget *window)
{
    if (const std::optional<QByteArray> bytes = plainTextPDF(state.text().toString(), 12, config))
        savePDF(*bytes, state.exportBaseName(), state.documentDirectory(), window);
}

} // namespace ruvo
