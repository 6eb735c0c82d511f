// One letter typed in the find bar over a preview whose paragraph holds
// 100,000 matches: the matches are found in the rendered text and a window
// of them emphasised, then the changed paragraph is laid out again. This is
// what the UI thread does per key; it should stay well under 100 ms.

#include "markdown/MarkdownRenderer.h"
#include "markdown/MatchEmphasis.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMatches = 100'000;
constexpr int kRuns = 5;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString markdown = QStringLiteral("ab ").repeated(kMatches);
    ruvo::MarkdownRenderOptions options;
    const auto doc = ruvo::renderMarkdown(markdown, options);
    doc->setTextWidth(800);
    doc->documentLayout()->documentSize();

    ruvo::MatchEmphasis emphasis;
    emphasis.reset(doc.get());
    QList<double> emphasise;
    QList<double> relayout;
    const QStringList keys{QStringLiteral("a"), QStringLiteral("ab"), QString()};
    for (int run = 0; run < kRuns; ++run) {
        for (const QString &search : keys) {
            QElapsedTimer timer;
            timer.start();
            emphasis.setSearch({search, 0, Qt::red, Qt::yellow, {}});
            emphasise << timer.nsecsElapsed() / 1e6;
            timer.restart();
            doc->documentLayout()->documentSize();
            relayout << timer.nsecsElapsed() / 1e6;
        }
    }
    std::printf("paragraph of %d matches (%.2f MB of text)\n", kMatches, markdown.size() * 2 / 1e6);
    std::printf("find and emphasise per key: median %.1f ms of %lld\n", median(emphasise), qlonglong(emphasise.size()));
    std::printf("lay out again per key:      median %.1f ms of %lld\n", median(relayout), qlonglong(relayout.size()));
    return 0;
}
