// Times the editor widgets on large documents: ruler paints at the top, middle
// and end (their cost must not grow with the scroll position), and the line
// commands on one line and on the whole text.
// Run: QT_QPA_PLATFORM=offscreen bench_textview [lines] [any second word: ruler hidden]
#include "editor/EditorScrollView.h"
#include "editor/LineNumberRulerView.h"
#include "editor/RuvoTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWindow>

#include <cstdio>
#include <functional>

using namespace ruvo;

namespace {

double millisecondsPerRun(int runs, const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return timer.nsecsElapsed() / 1e6 / runs;
}

void placeAtLine(RuvoTextView *view, int line)
{
    view->setCursorPosition(view->textStorage().lineStart(line));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 1000000;

    EditorScrollView scrollView;
    scrollView.resize(800, 600);
    scrollView.show();
    QElapsedTimer waited;
    waited.start();
    while (!(scrollView.windowHandle() && scrollView.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        app.processEvents();
    scrollView.setRulersVisible(argc <= 2);
    RuvoTextView *view = scrollView.textView();
    view->setTabInsertsSpaces(true);
    view->setAutoIndent(true);

    QString text;
    text.reserve(lineCount * 16);
    for (int i = 1; i <= lineCount; ++i)
        text += QStringLiteral("    line %1\n").arg(i);

    const double load = millisecondsPerRun(1, [&] { view->replaceText(text); });
    std::printf("%d lines, %lld UTF-16 units: replaceText %.1f ms\n", lineCount, qlonglong(text.size()), load);

    QScrollBar *scrollBar = view->verticalScrollBar();
    const struct { const char *name; int value; } positions[] = {
        {"top", 0}, {"middle", scrollBar->maximum() / 2}, {"end", scrollBar->maximum()}};
    for (const auto &position : positions) {
        scrollBar->setValue(position.value);
        scrollView.ruler()->repaint();
        const double paint = millisecondsPerRun(50, [&] { scrollView.ruler()->repaint(); });
        std::printf("ruler paint at %-6s %.3f ms, %lld labels\n", position.name, paint,
                    qlonglong(scrollView.ruler()->lastPaintedLabels().size()));
    }

    // Each run shifts another line, so every run shifts a line of the same
    // length rather than one that grows by an indent each time.
    const int middle = lineCount / 2;
    int nextLine = middle;
    const double oneLine = millisecondsPerRun(20, [&] {
        placeAtLine(view, nextLine++);
        view->shiftRight();
    });
    std::printf("shift of one line in the middle: %.3f ms\n", oneLine);

    const double returnKey = millisecondsPerRun(20, [&] {
        placeAtLine(view, middle);
        view->moveCursor(QTextCursor::EndOfBlock);
        view->insertNewline();
        view->undo();
    });
    std::printf("auto-indented Return (with its undo) in the middle: %.3f ms\n", returnKey);

    const double whole = millisecondsPerRun(1, [&] {
        view->selectAll();
        view->shiftRight();
    });
    std::printf("shift of the whole text: %.1f ms (undo name \"%s\")\n", whole,
                qPrintable(view->undoActionName()));
    const double undo = millisecondsPerRun(1, [&] { view->undo(); });
    std::printf("undo of it: %.1f ms\n", undo);
    return 0;
}
