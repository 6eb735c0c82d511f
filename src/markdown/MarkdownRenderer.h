#pragma once

#include "images/MarkdownImageProvider.h"
#include "markdown/MarkdownTheme.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <memory>
#include <optional>

class QPaintDevice;

namespace ruvo {

enum class MarkdownColorScheme {
    Inherited, // light or dark from the palette; body text in its text colour
    Light,     // light colours and explicit dark text, whatever the palette
};

struct MarkdownRenderOptions {
    // The folder relative links and image sources are resolved against; none
    // for an untitled document (relative links stay relative, relative images
    // resolve to nothing).
    std::optional<QUrl> baseURL;
    // Links to other files keep the relative form they were written in
    // instead of being resolved against baseURL: a PDF travels to readers
    // who do not have the writer's folders.
    bool keepLinksRelative = false;
    MarkdownTheme theme = previewTheme();
    MarkdownColorScheme colorScheme = MarkdownColorScheme::Inherited;
    // Whose colours Inherited follows; none: the application's.
    std::optional<QPalette> palette;
    // The surroundings' font, whose size body text takes; none: the application's.
    std::optional<QFont> font;
    // Providers stay alive with the document; where one has no picture, block
    // images show the placeholder and inline images their alternative text.
    std::shared_ptr<const MarkdownBlockImageProvider> blockImageProvider;
    std::shared_ptr<const MarkdownInlineImageProvider> inlineImageProvider;
    // The text width in points; none leaves it to the view showing the document.
    std::optional<qreal> width;
    // The device the document is laid out for and drawn on (a PDF writer at
    // 72 dpi, say); none: the screen. It must outlive the document's use.
    QPaintDevice *layoutDevice = nullptr;
};

// The block format property listing the names "#name" links lead to that
// raw HTML gave a place (<a name>); headings carry theirs as anchor names.
inline constexpr int kAnchorNamesProperty = QTextFormat::UserProperty + 20;

// The names "#…" links lead to that a rendered block holds: a heading's slug,
// the places raw HTML named there.
QStringList anchorNames(const QTextBlock &block);
// The block holding the name; invalid when no block does.
QTextBlock namedBlock(const QTextDocument &document, const QString &name);

// Builds a document straight from the GitHub-flavoured Markdown syntax tree
// (tables, strikethrough, task lists, autolinks). Links carry their resolved
// targets as anchors; raw HTML is shown as text except the few tags the
// document can show itself, and nothing in it is ever executed or fetched.
// The document draws its images through the providers, asked again on each
// layout; call markContentsDirty on it to lay out images that arrived later.
// Do not replace its document layout: the image handlers live on it.
std::unique_ptr<QTextDocument> renderMarkdown(const QString &markdown, const MarkdownRenderOptions &options);

// renderMarkdown in two steps. Building touches no layout and may run on any
// thread, the document then belonging to that thread; preparing the layout
// (image handlers, paint device, width) happens on the thread that lays the
// document out and draws it.
std::unique_ptr<QTextDocument> buildMarkdownDocument(const QString &markdown, const MarkdownRenderOptions &options);
void prepareMarkdownLayout(QTextDocument &document, const MarkdownRenderOptions &options);

} // namespace ruvo
