// Rendering 1 MB of Markdown (the GitHub-flavoured Markdown reference
// document repeated): parsing and building the document, and then laying it all out
// at a window's width. The preview renders the whole text on every change it
// shows, so building should stay under half a second; layout is incremental
// in the view and is measured whole here as an upper bound.

#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qsizetype kTargetBytes = 1000 * 1000;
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
    QFile file(QStringLiteral(GFM_EXAMPLES_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", GFM_EXAMPLES_FILE);
        return 1;
    }
    const QByteArray reference = file.readAll();
    QByteArray bytes;
    while (bytes.size() < kTargetBytes)
        bytes += reference + "\n\n";
    const QString markdown = QString::fromUtf8(bytes);

    QList<double> build;
    QList<double> layout;
    int blocks = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        ruvo::MarkdownRenderOptions options;
        const auto doc = ruvo::renderMarkdown(markdown, options);
        build << timer.nsecsElapsed() / 1e9;
        timer.restart();
        doc->setTextWidth(800);
        doc->documentLayout()->documentSize();
        layout << timer.nsecsElapsed() / 1e9;
        blocks = doc->blockCount();
    }
    std::printf("markdown: %.2f MB, %d blocks\n", bytes.size() / 1e6, blocks);
    std::printf("render (parse + build): median %.3f s of %d runs\n", median(build), kRuns);
    std::printf("full layout at 800 px:  median %.3f s of %d runs\n", median(layout), kRuns);
    return 0;
}
