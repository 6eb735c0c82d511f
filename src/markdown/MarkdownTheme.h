#pragma once

#include <QColor>

#include <array>
#include <optional>

namespace ruvo {

// A colour for the light and the dark appearance.
struct MarkdownColor {
    QColor light;
    QColor dark;
    QColor resolved(bool isDark) const { return isDark ? dark : light; }
    bool operator==(const MarkdownColor &) const = default;
};

// The style of running text. A field that is not set takes the value of the
// surroundings: the font size and text colour of the view (or, for forced
// light colours, the light text colour), and no background.
struct MarkdownTextStyle {
    std::optional<MarkdownColor> foreground;
    std::optional<MarkdownColor> background; // a transparent colour paints nothing
    std::optional<qreal> pointSize;
    bool operator==(const MarkdownTextStyle &) const = default;
};

struct MarkdownHeadingStyle {
    qreal fontScale = 1;      // of the body size
    int weight = 600;         // QFont::Weight scale
    bool ruleBelow = false;   // a thin line under the heading
    std::optional<MarkdownColor> foreground;
    bool operator==(const MarkdownHeadingStyle &) const = default;
};

// Lengths are in em of the body size unless named otherwise.
struct MarkdownTheme {
    MarkdownTextStyle text;
    std::array<MarkdownHeadingStyle, 6> headings;
    qreal headingSpaceAbove = 1.5;
    qreal headingSpaceBelow = 1;
    qreal headingRulePadding = 0.3;
    qreal paragraphSpacing = 1;
    qreal lineHeight = 1.5;       // proportional line height of body text

    MarkdownColor secondaryText;  // quotes, sixth-level headings
    MarkdownColor border;         // heading rules, table borders, quote bar, horizontal rule
    MarkdownColor link;

    qreal codeFontScale = 0.85;
    MarkdownColor inlineCodeBackground;
    MarkdownColor markBackground; // text marked in HTML
    MarkdownColor codeBlockBackground;
    qreal codeBlockPadding = 1;
    qreal codeBlockLineHeight = 1.45;

    qreal quoteBarWidth = 0.25;
    qreal quotePadding = 1;

    qreal listIndent = 2;
    qreal listItemSpacing = 0.25;

    MarkdownColor tableStripeBackground; // every second body row
    qreal tableCellPaddingVertical = 0.375;
    qreal tableCellPaddingHorizontal = 0.8125;

    qreal ruleHeight = 0.25;
    qreal ruleSpacing = 1.5;

    bool operator==(const MarkdownTheme &) const = default;
};

// The built-in GitHub-like theme: its body text sets a text colour, a
// background and 16 points.
MarkdownTheme gitHubTheme();

// The one theme of the preview and the Markdown PDF: the built-in theme whose
// body text sets nothing but an empty background, so the text takes the
// surroundings' size and colour and the view's background shows through.
// Built on first use, never changed.
const MarkdownTheme &previewTheme();

} // namespace ruvo
