// Times both PDF exports, everything but the save panel: the Markdown export
// of the md-docs documents (image fetch, then rendering and pagination) and
// the plain-text export of about 1 MB of text. The documents are generated
// into a temporary folder on each run.
// Body text takes the application's font size; it is set to 12 points, the
// 16 px of the usual route's style sheet, so the page counts compare.
// Run: QT_QPA_PLATFORM=offscreen bench_export [runs] [document name] [body points]
#include "config/RuvoConfig.h"
#include "document/AppState.h"
#include "export/ImagePrefetch.h"
#include "export/MarkdownPDFExporter.h"
#include "export/PlainTextPDF.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ruvo;

namespace {

int pageCount(const QByteArray &pdf)
{
    // The lookahead keeps out the nodes of the page tree: "/Type /Page" followed by a line break
    // counts, "/Type /Pages" does not. Latin-1 turns each byte into one character, so the binary
    // streams in between cannot upset the decoding.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(page));
}

// CPU seconds the whole process has used, all threads: on a shared machine
// the wall clock also counts the time other programs had the cores.
double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; of an even
// count it gives the upper middle one, index 2 of 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock seconds for the two stages, and processor seconds over both together. Pages stay 0
// when no PDF comes back.
struct Timing {
    double fetch = 0;
    double render = 0;
    double cpu = 0;
    int pages = 0;
    int images = 0;
};

Timing exportMarkdown(const QString &path)
{
    // Reading and loading come before the clocks start, so they are not part of the figures.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    AppState state;
    state.loadDocument(QString::fromUtf8(file.readAll()), QUrl::fromLocalFile(path));

    const double cpuStart = processSeconds();
    QElapsedTimer timer;
    timer.start();
    // Empty until the callback has run, which makes it the wait loop's signal, whether the
    // callback comes during the call or later from the event loop. The lambda writes to this
    // local, so the function must not return before then.
    std::optional<PrefetchedImages> images;
    prefetchImagesForExport(state, [&](const PrefetchedImages &fetched) { images = fetched; });
    while (!images)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Timing timing;
    timing.fetch = timer.nsecsElapsed() / 1e9;
    timing.images = int(images->images.size());
    timer.restart();
    const std::optional<QByteArray> pdf =
        MarkdownPDFExporter::renderPDF(state.text().toString(), state.documentDirectory(), *images);
    timing.render = timer.nsecsElapsed() / 1e9;
    timing.cpu = processSeconds() - cpuStart;
    timing.pages = pdf ? pageCount(*pdf) : 0;
    return timing;
}

QString plainText(qsizetype bytes)
{
    QString text;
    // The text is plain ASCII, so size() in UTF-16 units equals the UTF-8 byte count. It ends less
    // than one line past the target.
    for (int line = 1; text.size() < bytes; ++line) {
        text += QStringLiteral("%1\tplain text line with a tab, some words to wrap").arg(line);
        if (line % 7 == 0)
            text += QStringLiteral(" and a longer tail that runs past the right margin of the page to make it wrap once");
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A word instead of a number reads as 0 and becomes 1, so median() has a value to work on.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // "-" selects everything, which lets the third argument be given without picking a document:
    // "5 - 14" runs the lot five times with a 14-point body. "plain" matches no Markdown name and
    // so leaves just the text export.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QFont body = QApplication::font();
    body.setPointSizeF(argc > 3 ? atof(argv[3]) : 12);
    QApplication::setFont(body);

    QTemporaryDir dir;
    QProcess make;
    make.start(QStringLiteral("bash"), {QStringLiteral(MD_DOCS_SCRIPT), dir.path()});
    // Waits five minutes at most. A script that cannot start also makes waitForFinished() return
    // false, and the exit code is read only after a finish.
    if (!make.waitForFinished(300'000) || make.exitCode() != 0) {
        std::fprintf(stderr, "could not generate the documents with %s\n", MD_DOCS_SCRIPT);
        return 1;
    }

    std::printf("Markdown PDF export (median of %d; fetch + render, no save panel; body %.0f pt)\n", runs,
                body.pointSizeF());
    std::printf("%-16s %6s %7s %9s %9s %9s %7s %7s\n", "document", "pages", "images", "fetch s", "render s", "total s",
                "cpu s", "goal s");
    const struct {
        const char *name;
        double goal;
    } documents[] = {{"doc-10", 0}, {"doc-10-noimg", 0}, {"doc-50", 3}, {"doc-50-noimg", 0.5},
                     {"doc-200", 0}, {"doc-200-noimg", 1}};
    for (const auto &document : documents) {
        if (!only.isEmpty() && only != "-" && only != document.name)
            continue;
        const QString path = dir.filePath(QString::fromLatin1(document.name) + QStringLiteral(".md"));
        std::vector<double> fetch, render, total, cpu;
        Timing last;
        for (int i = 0; i < runs; ++i) {
            last = exportMarkdown(path);
            fetch.push_back(last.fetch);
            render.push_back(last.render);
            // Totals are kept per run because medians do not add up: fetches of 1, 2, 9 and
            // renders of 5, 1, 1 have medians 2 and 1, but their totals 6, 3, 10 have median 6.
            total.push_back(last.fetch + last.render);
            cpu.push_back(last.cpu);
        }
        // A goal of 0 means none and prints as "-". The named array keeps the constData() pointer
        // valid through the printf.
        const QByteArray goal = document.goal > 0 ? QByteArray::number(document.goal) : QByteArray("-");
        std::printf("%-16s %6d %7d %9.3f %9.3f %9.3f %7.3f %7s\n", document.name, last.pages, last.images,
                    median(fetch), median(render), median(total), median(cpu), goal.constData());
    }

    // A document name ends the run here; no name, "-" and "plain" go on.
    if (!only.isEmpty() && only != "plain" && only != "-")
        return 0;
    const QString text = plainText(1 << 20);
    std::vector<double> plain, plainCpu;
    int pages = 0;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = processSeconds();
        QElapsedTimer timer;
        timer.start();
        const std::optional<QByteArray> pdf = plainTextPDF(text, 12, defaultConfig());
        plain.push_back(timer.nsecsElapsed() / 1e9);
        plainCpu.push_back(processSeconds() - cpuStart);
        pages = pdf ? pageCount(*pdf) : 0;
    }
    std::printf("\nPlain-text PDF export of %lld characters: %d pages, %.3f s, cpu %.3f s (median of %d)\n",
                static_cast<long long>(text.size()), pages, median(plain), median(plainCpu), runs);
    return 0;
}
