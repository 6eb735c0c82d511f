// Cost of highlighting a document at the size limit (2,000,000 UTF-16 units
// of C-like source) with 15 typical rules: the background scan, the
// snapshot-and-compare done on the main thread, handing the tokens to the
// display layer, the first paint (only the lines in view get formats), a
// keystroke that moves every range, and the formats of the whole text at once.
// Run it offscreen: QT_QPA_PLATFORM=offscreen bench_highlight
//
// Measured on the development VM (Release, 367,000 tokens): matching alone
// takes about 0.6 s; tokenize as a whole about 2 s, because this VM pays
// ~33 µs per page fault and the token list touches ~40 MB of fresh memory
// (with malloc told to keep its memory the list costs ~25 ms). Tokens to the
// layer ~40 ms, first paint a few ms more, a keystroke at the top 3-7 ms,
// the formats of the whole text at once ~0.5 s (hence lazily, per painted line).

#include "platform/IcuRegex.h"
#include "editor/DisplayFormatLayer.h"
#include "syntax/SyntaxTokenizer.h"

#include <QApplication>
#include <QElapsedTimer>
#include "editor/RuvoTextView.h"
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ruvo;

namespace {

constexpr int kRuns = 3;

QString makeSource()
{
    const QStringList lines = {
        "#include <stdio.h>",
        "/* block comment over",
        "   two lines */",
        "static int counter_%1 = 0x%1F; // trailing comment",
        "struct Point%1 { double x, y; };",
        "int compute_%1(const char *name, unsigned long size)",
        "{",
        "    if (size > %1 && name[0] != '\\0') {",
        "        printf(\"value %d of \\\"%s\\\"\\n\", counter_%1, name);",
        "        return (int)(size * 3.25e2);",
        "    }",
        "    for (int i = 0; i < %1; ++i) counter_%1 += i;",
        "    return -1;",
        "}",
        "",
    };
    QString text;
    text.reserve(kMaxHighlightLength + 200);
    for (int n = 0;; ++n) {
        for (const QString &line : lines) {
            const QString filled = QString(line).replace(QStringLiteral("%1"), QString::number(n));
            if (text.size() + filled.size() + 1 > kMaxHighlightLength)
                return text;
            text += filled + u'\n';
        }
    }
}

SyntaxLanguage makeLanguage()
{
    const QStringList patterns = {
        "//.*$",
        "/\\*[\\s\\S]*?\\*/",
        "\"(?:[^\"\\\\\\n]|\\\\.)*\"",
        "'(?:[^'\\\\\\n]|\\\\.)'",
        "^[ \\t]*#[ \\t]*\\w+",
        "<[\\w./]+>",
        "\\b(?:if|else|for|while|do|return|break|continue|switch|case|default|goto)\\b",
        "\\b(?:static|const|struct|union|enum|typedef|extern|inline|volatile)\\b",
        "\\b(?:int|char|double|float|long|short|unsigned|signed|void|bool)\\b",
        "\\b0[xX][0-9A-Fa-f]+\\b",
        "\\b\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?\\b",
        "\\b[A-Z][A-Za-z0-9_]*\\b",
        "\\b[a-z_]\\w*(?=\\s*\\()",
        "[+\\-*/%=<>!&|^~]=?",
        "[{}()\\[\\];,]",
    };
    SyntaxLanguage language;
    language.name = QStringLiteral("c");
    int hue = 0;
    for (const QString &pattern : patterns) {
        IcuRegex::CompileResult compiled = IcuRegex::compile(pattern);
        if (!compiled.regex)
            qFatal("bad pattern %s: %s", qPrintable(pattern), qPrintable(compiled.errorText));
        const QColor color = QColor::fromHsv((hue += 23) % 360, 200, 160);
        const RGBA rgba{color.redF(), color.greenF(), color.blueF(), 1};
        language.rules.append({QStringLiteral("scope%1").arg(hue), compiled.regex, 0, {rgba, rgba}});
    }
    return language;
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString source = makeSource();
    const SyntaxLanguage language = makeLanguage();
    const ScanCancellation cancellation;

    QList<SyntaxToken> tokens;
    const double scan = medianMs(kRuns, [&] { tokens = tokenize(source, language, cancellation); });
    std::printf("text: %lld UTF-16 units, %d rules, %lld tokens\n", qlonglong(source.size()),
                int(language.rules.size()), qlonglong(tokens.size()));
    std::printf("tokenize (background):                 %8.1f ms\n", scan);
    const int pieces = scanPiecesFor(source.size());
    QList<SyntaxToken> pieceTokens;
    const double inPieces = medianMs(kRuns, [&] { pieceTokens = tokenizeInPieces(source, language, cancellation, pieces); });
    if (pieceTokens != tokens)
        qFatal("the scan in pieces found other tokens");
    std::printf("tokenize in %2d pieces at once:         %8.1f ms\n", pieces, inPieces);

    RuvoTextView view;
    view.resize(800, 600);
    view.replaceText(source);
    view.show();
    QCoreApplication::processEvents();

    const double snapshot = medianMs(kRuns, [&] {
        const QString text = view.textStorage().toString();
        if (text != source)
            qFatal("snapshot differs");
    });
    std::printf("snapshot + compare (main thread):      %8.1f ms\n", snapshot);

    DisplayFormatLayer *layer = DisplayFormatLayer::of(&view);
    const double hand = medianMs(kRuns, [&] { layer->setSyntaxTokens(tokens, source.size()); });
    std::printf("setSyntaxTokens (main thread):         %8.1f ms\n", hand);

    const double paint = medianMs(kRuns, [&] {
        layer->setSyntaxTokens(tokens, source.size());
        view.viewport()->repaint();
    });
    std::printf("tokens + first paint of lines in view: %8.1f ms\n", paint);

    const double keystroke = medianMs(kRuns, [&] {
        view.setCursorPosition(0);
        view.insertText(QStringLiteral("x"));
        view.viewport()->repaint();
    });
    std::printf("keystroke at the top + repaint:        %8.1f ms\n", keystroke);

    const double all = medianMs(kRuns, [&] {
        layer->setSyntaxTokens(tokens, source.size() + kRuns);
        if (layer->formats(0, view.textStorage().size()).isEmpty())
            qFatal("no formats");
    });
    std::printf("formats of the whole text at once:     %8.1f ms\n", all);
    return 0;
}
