// Times a window's content on a large document: opening it (the text handed
// to the editor, first paint), then keystrokes the whole way round (view,
// editor binding, document, recomposition), with LF and with CRLF line breaks.
// Run: QT_QPA_PLATFORM=offscreen bench_editor [megabytes]
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "editor/RuvoTextView.h"
#include "views/ContentView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ruvo;

namespace {

// The size is tested before a line is added, so the text runs past `units` by less than one line.
// The 64 spare units cover that: a line is 52 units with a one-digit number, plus its break.
QString makeText(qsizetype units, const QString &lineBreak)
{
    QString text;
    text.reserve(units + 64);
    for (int line = 1; text.size() < units; ++line)
        text += QStringLiteral("line %1 of a long document, with some words\tand a tab").arg(line) + lineBreak;
    return text;
}

void waitForPaint(QWidget &window)
{
    QElapsedTimer waited;
    waited.start();
    // The native window handle is null until the window is created, so it is tested first. After 5
    // seconds without exposure the wait ends and the repaint goes ahead.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents();
    // repaint() paints before it returns, where update() would queue it, so the caller's clock
    // includes the painting.
    window.repaint();
}

void run(const char *name, const QString &text, ConfigStore &store)
{
    // Declared before the view that is given a pointer to it, so it is destroyed after the view.
    AppState state;
    QElapsedTimer timer;
    timer.start();
    state.loadDocument(text, QUrl::fromLocalFile(QStringLiteral("/tmp/large.txt")));
    ContentView content(&state, &store, nullptr, {});
    content.resize(900, 700);
    content.show();
    waitForPaint(content);
    const double open = timer.nsecsElapsed() / 1e6;

    RuvoTextView *view = content.editorView()->textView();
    const TextStorage &shown = view->textStorage();
    view->setCursorPosition(shown.lineStart(shown.lineCount() / 2));
    view->revealRange(view->cursorPosition(), view->cursorPosition(), view->viewport()->height() / 2);
    std::vector<double> keys;
    for (int i = 0; i < 30; ++i) {
        timer.restart();
        // Ten rounds of two letters and a Backspace: 20 units typed, 10 removed, which leaves the
        // text 10 longer.
        QTest::keyClick(view, i % 3 == 2 ? Qt::Key_Backspace : Qt::Key_A);
        QCoreApplication::processEvents(); // the recomposition it caused
        keys.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(keys.begin(), keys.end());
    // Checked in the state rather than the view, so a key lost on the way shows. With CRLF the
    // breaks must also keep both their units for the lengths to agree.
    const bool intact = state.text().size() == text.size() + 10;
    std::printf("%-5s %5.1f MB: open and first paint %7.1f ms; keystroke median %6.2f ms, worst %6.2f ms%s\n",
                name, text.size() * 2 / 1e6, open, keys[keys.size() / 2], keys.back(),
                intact ? "" : " (TEXT LENGTH WRONG)");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 20;
    const qsizetype units = qsizetype(megabytes * 1e6 / 2); // UTF-16: two bytes a unit
    ConfigStore store;
    run("LF", makeText(units, QStringLiteral("\n")), store);
    run("CRLF", makeText(units, QStringLiteral("\r\n")), store);
    return 0;
}
