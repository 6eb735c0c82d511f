// The Markdown renderer on arbitrary text: the cmark-gfm tree, raw HTML and
// all, built into a document and laid out at a page's width. It must never
// crash, and the raw HTML tokens must cover their source exactly.
#include "markdown/HtmlTokenizer.h"
#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace ruvo;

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

    MarkdownRenderOptions options;
    options.width = 468;
    const std::unique_ptr<QTextDocument> document = renderMarkdown(text, options);
    document->documentLayout()->documentSize(); // lays the whole document out
    return 0;
}
