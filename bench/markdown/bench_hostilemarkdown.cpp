// Documents built to be costly for the preview: deep quotes, a staircase of
// quotes, tables of many rows or columns, a long paragraph of backtick runs.
// For each, the time to build the document and to lay it all out at a
// window's width, and the longest the preview's window leaves the event
// loop waiting while it shows the document (from the new text until the
// layout has run on for a while): that should stay under 100 ms. The PDF
// export of each, in the same forms, ends in bounded time too.

#include "export/MarkdownPDFExporter.h"
#include "markdown/MarkdownPreviewView.h"
#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

struct Hostile {
    const char *name;
    QString markdown;
};

QList<Hostile> hostileDocuments()
{
    QString quotes;
    for (int depth = 1; depth <= 16; ++depth)
        quotes += QString(depth, u'>') + QStringLiteral(" level %1\n").arg(depth);
    QString staircase;
    for (int depth = 1; depth <= 2000; ++depth)
        staircase += QString(depth, u'>') + QStringLiteral(" step\n");
    QString rows = QStringLiteral("| a | b | c |\n|---|---|---|\n");
    for (int row = 0; row < 50'000; ++row)
        rows += QStringLiteral("| %1 | two | three |\n").arg(row);
    QString htmlRows = QStringLiteral("<table>\n<tr><th>a</th><th>b</th></tr>\n");
    for (int row = 0; row < 50'000; ++row)
        htmlRows += QStringLiteral("<tr><td>%1</td><td>two</td></tr>\n").arg(row);
    htmlRows += QStringLiteral("</table>\n");
    QString header = QStringLiteral("|");
    QString rule = QStringLiteral("|");
    QString cells = QStringLiteral("|");
    for (int column = 0; column < 5000; ++column) {
        header += QStringLiteral(" h%1 |").arg(column);
        rule += QStringLiteral("---|");
        cells += QStringLiteral(" c |");
    }
    const QString columns = header + u'\n' + rule + u'\n' + cells + u'\n' + cells + u'\n';
    // Runs of every length up to some thousands, none closed.
    QString backticks;
    for (int run = 1; backticks.size() < 4'500'000; ++run)
        backticks += QString(run, u'`') + u' ';
    return {{"16 nested quotes", quotes},
            {"2,000-line quote staircase", staircase},
            {"50,000-row table", rows},
            {"50,000-row HTML table", htmlRows},
            {"5,000-column table", columns},
            {"4.5 MB paragraph of backtick runs", backticks}};
}

// The longest gap between ticks of a 5 ms timer while the preview shows the text.
qint64 longestStall(ruvo::MarkdownPreviewView &preview, const QString &markdown)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    QEventLoop loop;
    bool shown = false;
    const auto connection = QObject::connect(&preview, &ruvo::MarkdownPreviewView::rendered, [&] {
        shown = true;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    });
    clock.start();
    ticks.start();
    QTimer::singleShot(20, &preview, [&] { preview.updateView({markdown, std::nullopt}); });
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return shown ? longest : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ruvo::MarkdownPreviewView preview({});
    preview.resize(800, 600);
    preview.show();
    std::printf("%-36s %10s %10s %8s %10s %8s\n", "document", "build s", "layout s", "blocks", "stall ms", "pdf s");
    for (const Hostile &hostile : hostileDocuments()) {
        QElapsedTimer timer;
        timer.start();
        ruvo::MarkdownRenderOptions options;
        const auto document = ruvo::renderMarkdown(hostile.markdown, options);
        const double build = timer.nsecsElapsed() / 1e9;
        timer.restart();
        document->setTextWidth(800);
        document->documentLayout()->documentSize();
        const double layout = timer.nsecsElapsed() / 1e9;
        preview.updateView({QStringLiteral("# Before"), std::nullopt});
        const qint64 stall = longestStall(preview, hostile.markdown);
        timer.restart();
        const bool exported = ruvo::MarkdownPDFExporter::renderPDF(hostile.markdown, std::nullopt, {}).has_value();
        const double pdf = exported ? timer.nsecsElapsed() / 1e9 : -1;
        std::printf("%-36s %10.3f %10.3f %8d %10lld %8.2f\n", hostile.name, build, layout, document->blockCount(),
                    static_cast<long long>(stall), pdf);
        std::fflush(stdout);
    }
    return 0;
}
