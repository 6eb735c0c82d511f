#include "PdfInspection.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace ruvo::test {

namespace {

// Runs a poppler tool on the PDF written to a temporary file; its standard
// output. `trailing` follows the input file name ("-" asks pdftotext for
// standard output).
QByteArray runTool(const QString &tool, QStringList arguments, const QByteArray &pdf, const QStringList &trailing = {})
{
    // The folder goes when this function returns, so the tool has to finish before then.
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.pdf"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    // Closing flushes what is still buffered; the tool could otherwise read a file cut short.
    file.close();
    arguments.append(input);
    arguments.append(trailing);
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished() also returns false when the tool could not be started, so a missing tool
    // ends here as well as one that takes over a minute.
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

// An attribute that is absent gives 0, since the empty capture converts to 0. For example,
// xMin="72.5" gives 72.5.
double attribute(const QString &tag, const QString &name)
{
    const QRegularExpression pattern(name + QStringLiteral("=\"([0-9.]+)\""));
    return pattern.match(tag).captured(1).toDouble();
}

} // namespace

PdfInfo pdfInfo(const QByteArray &pdf)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {}, pdf));
    PdfInfo result;
    // Without a match the capture is empty and the count becomes 0.
    result.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    result.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return result;
}

QString pdfText(const QByteArray &pdf, int first, int last)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // A zero leaves the option out, and pdftotext then starts at the first page or goes on to the
    // last.
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        arguments << QStringLiteral("-l") << QString::number(last);
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), arguments, pdf, {QStringLiteral("-")}));
}

QList<PdfWord> pdfWords(const QByteArray &pdf)
{
    const QString html = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf,
                {QStringLiteral("-")}));
    // One pattern finds both page starts and words, so the matches come in document order and a
    // word belongs to the page counted last.
    static const QRegularExpression tag(QStringLiteral("<page |<word ([^>]*)>([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (const QRegularExpressionMatch &match : tag.globalMatch(html)) {
        if (match.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const QString attributes = match.captured(1);
        const QPointF topLeft(attribute(attributes, QStringLiteral("xMin")), attribute(attributes, QStringLiteral("yMin")));
        const QPointF bottomRight(attribute(attributes, QStringLiteral("xMax")), attribute(attributes, QStringLiteral("yMax")));
        words.append({match.captured(2), QRectF(topLeft, bottomRight), page});
    }
    return words;
}

QList<PdfImage> pdfImages(const QByteArray &pdf)
{
    // "page num type width height ..." after two heading lines.
    const QStringList lines = QString::fromUtf8(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list")}, pdf))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<PdfImage> images;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].simplified().split(QLatin1Char(' '));
        // The columns are page, number, type, width and height. Rows of another type, such as the
        // "smask" of a transparent picture, are not counted as images.
        if (fields.size() > 4 && fields[2] == QLatin1String("image"))
            images.append({fields[0].toInt(), QSize(fields[3].toInt(), fields[4].toInt())});
    }
    return images;
}

QImage pdfPageImage(const QByteArray &pdf, int page, int dpi)
{
    // First and last page are the same, so one page is drawn. With no output name after the input,
    // pdftoppm writes the PNG to standard output.
    const QByteArray png = runTool(QStringLiteral("pdftoppm"),
                                   {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                    QString::number(page), QStringLiteral("-l"), QString::number(page),
                                    QStringLiteral("-singlefile")},
                                   pdf);
    QImage image;
    image.loadFromData(png);
    return image;
}

QList<QImage> pdfPageImages(const QByteArray &pdf, int first, int last)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), QString::number(first),
             QStringLiteral("-l"), QString::number(last)},
            pdf, {prefix});
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("page*")}, QDir::Files, QDir::Name);
    QList<QImage> pages;
    for (const QString &file : files)
        pages.append(QImage(dir.filePath(file)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

QStringList cutsThroughContent(const QByteArray &pdf)
{
    constexpr int kMargin = 144; // one inch at 2 px/pt
    const int pageCount = pdfInfo(pdf).pages;
    QStringList faults;
    QImage previous;
    const auto row = [](const QImage &page, int y) {
        return QByteArrayView(reinterpret_cast<const char *>(page.constScanLine(y)) + kMargin, page.width() - 2 * kMargin);
    };
    const auto white = [](QByteArrayView r) {
        return std::all_of(r.begin(), r.end(), [](char c) { return uchar(c) == 0xff; });
    };
    for (int first = 1; first <= pageCount; first += 20) {
        const QList<QImage> pages = pdfPageImages(pdf, first, std::min(pageCount, first + 19));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QImage &page = pages[i];
            const int number = first + int(i);
            if (!previous.isNull()) {
                // Light fills (table rules, code backgrounds) may be snapped a
                // pixel outward by the renderer; the ink of a cut line is dark.
                // The edge lies on a pixel boundary, so a glyph it cuts fills
                // the first row wholly, while one that starts a fraction of a
                // point below it only shades that row.
                const QByteArrayView top = row(page, kMargin);
                int last = previous.height() - kMargin - 1;
                while (last > kMargin && white(row(previous, last)))
                    --last;
                const QByteArrayView band = row(previous, last);
                for (qsizetype x = 0; x < top.size(); ++x) {
                    if (uchar(top[x]) < 64 && top[x] != band[x]) {
                        faults.append(QStringLiteral("page %1 to %2").arg(number - 1).arg(number));
                        break;
                    }
                }
            }
            previous = page;
        }
    }
    return faults;
}

QList<PdfLink> pdfLinks(const QByteArray &pdf)
{
    const QString xml = QString::fromUtf8(runTool(
        QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout")}, pdf));
    static const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
    QList<PdfLink> links;
    for (const QRegularExpressionMatch &match : anchor.globalMatch(xml)) {
        const QString text = match.captured(2).trimmed();
        if (!text.isEmpty())
            links.append({text, match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
    }
    return links;
}

int occurrences(const QString &text, const QString &needle)
{
    // QString::count() includes overlapping matches: "aa" occurs twice in "aaa".
    return int(text.count(needle));
}

} // namespace ruvo::test
