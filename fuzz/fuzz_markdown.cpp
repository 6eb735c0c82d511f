// The Markdown renderer on arbitrary text: the cmark-gfm tree, raw HTML and
// all, built into a document and laid out at a page's width, as the preview
// and the export do. It must never crash, the raw HTML tokens must cover
// their source exactly, and no input may take longer than the budget below:
// a slow input is a document that would freeze the preview.
#include "markdown/HtmlTokenizer.h"
#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ruvo;

namespace {

// Far above what any input of the maximum length needs, even in this
// instrumented build, and far below the freezes it is there to catch.
constexpr qint64 kBudgetMs = 3000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Documents need fonts and a palette: a GUI application without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    QString joined;
    for (const HtmlToken &token : tokenizeHtml(text))
        joined += token.source;
    if (joined != text)
        abort();

    QElapsedTimer clock;
    clock.start();
    MarkdownRenderOptions options;
    options.width = 468;
    const std::unique_ptr<QTextDocument> document = renderMarkdown(text, options);
    document->documentLayout()->documentSize(); // lays the whole document out
    if (const qint64 elapsed = clock.elapsed(); elapsed > kBudgetMs) {
        std::fprintf(stderr, "Rendering took %lld ms, more than the budget of %lld ms\n",
                     static_cast<long long>(elapsed), static_cast<long long>(kBudgetMs));
        abort();
    }
    return 0;
}
