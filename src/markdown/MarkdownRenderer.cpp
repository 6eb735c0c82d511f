#include "markdown/MarkdownRenderer.h"

#include "markdown/MarkdownDocumentBuilder.h"
#include "markdown/MarkdownImageHandler.h"
#include "markdown/TaskBox.h"
#include "platform/Appearance.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextFrame>

#include <mutex>

namespace ruvo {

namespace {

// One parse with the GitHub extensions; frees the tree with itself.
class MarkdownTree {
public:
    explicit MarkdownTree(const QString &markdown)
    {
        // Registering is not safe to race, and previews build on worker threads.
        static std::once_flag registered;
        std::call_once(registered, cmark_gfm_core_extensions_ensure_registered);
        m_parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        for (const char *name : {"table", "strikethrough", "tasklist", "autolink"}) {
            if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(m_parser, extension);
        }
        const QByteArray utf8 = markdown.toUtf8();
        cmark_parser_feed(m_parser, utf8.constData(), size_t(utf8.size()));
        m_root = cmark_parser_finish(m_parser);
    }
    ~MarkdownTree()
    {
        if (m_root)
            cmark_node_free(m_root);
        cmark_parser_free(m_parser);
    }
    MarkdownTree(const MarkdownTree &) = delete;
    MarkdownTree &operator=(const MarkdownTree &) = delete;

    cmark_node *root() const { return m_root; }

private:
    cmark_parser *m_parser = nullptr;
    cmark_node *m_root = nullptr;
};

} // namespace

std::unique_ptr<QTextDocument> buildMarkdownDocument(const QString &markdown, const MarkdownRenderOptions &options)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    const QPalette palette = options.palette.value_or(QGuiApplication::palette());
    const bool dark = options.colorScheme == MarkdownColorScheme::Inherited && isDarkAppearance(palette);

    QFont font = options.font.value_or(QGuiApplication::font());
    if (options.theme.text.pointSize)
        font.setPointSizeF(*options.theme.text.pointSize);
    qreal basePointSize = font.pointSizeF();
    if (basePointSize <= 0) {
        basePointSize = font.pixelSize() * 72.0 / MarkdownImageHandler::formatDpi();
        font.setPointSizeF(basePointSize);
    }
    // Qt hints glyph advances at a screen scale of 1 only; pages laid out for
    // paper must not change with the screen they were exported from.
    if (options.layoutDevice)
        font.setHintingPreference(QFont::PreferNoHinting);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    // Long words and addresses wrap rather than run off the page.
    QTextOption textOption = document->defaultTextOption();
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(textOption);
    document->setIndentWidth(options.theme.listIndent * basePointSize * MarkdownImageHandler::formatDpi() / 72.0);
    if (options.theme.text.background) {
        const QColor background = options.theme.text.background->resolved(dark);
        if (background.alpha() > 0) {
            QTextFrameFormat root = document->rootFrame()->frameFormat();
            root.setBackground(background);
            document->rootFrame()->setFrameFormat(root);
        }
    }

    // The layout is created only after building: laying out while
    // inserting would cost more than the building itself.
    const MarkdownTree tree(markdown);
    MarkdownDocumentBuilder(*document, options, dark, basePointSize).build(tree.root());
    return document;
}

void prepareMarkdownLayout(QTextDocument &document, const MarkdownRenderOptions &options)
{
    const QPalette palette = options.palette.value_or(QGuiApplication::palette());
    const bool dark = options.colorScheme == MarkdownColorScheme::Inherited && isDarkAppearance(palette);
    if (options.layoutDevice)
        document.documentLayout()->setPaintDevice(options.layoutDevice);
    MarkdownImageHandler::install(&document, options.blockImageProvider, options.inlineImageProvider, dark);
    TaskBox::install(&document, dark);
    if (options.width)
        document.setTextWidth(*options.width * MarkdownImageHandler::unitsPerPoint(&document));
}

std::unique_ptr<QTextDocument> renderMarkdown(const QString &markdown, const MarkdownRenderOptions &options)
{
    std::unique_ptr<QTextDocument> document = buildMarkdownDocument(markdown, options);
    prepareMarkdownLayout(*document, options);
    return document;
}

QStringList anchorNames(const QTextBlock &block)
{
    QStringList names = block.blockFormat().property(kAnchorNamesProperty).toStringList();
    if (block.blockFormat().headingLevel() > 0)
        names += block.charFormat().anchorNames();
    return names;
}

QTextBlock namedBlock(const QTextDocument &document, const QString &name)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (anchorNames(block).contains(name))
            return block;
    }
    return {};
}

} // namespace ruvo
