#include "markdown/MarkdownTheme.h"

namespace ruvo {

namespace {

// fromRgba keeps the alpha byte, which the QColor constructor for a QRgb ignores; 0x1f818b98 stays
// translucent with alpha 31 of 255.
MarkdownColor pair(QRgb light, QRgb dark)
{
    return {QColor::fromRgba(light), QColor::fromRgba(dark)};
}

} // namespace

MarkdownTheme gitHubTheme()
{
    MarkdownTheme theme;
    theme.text.foreground = pair(0xff1f2328, 0xffe6edf3);
    theme.text.background = pair(0xffffffff, 0xff0d1117);
    theme.text.pointSize = 16;

    theme.secondaryText = pair(0xff59636e, 0xff9198a1);
    theme.border = pair(0xffd1d9e0, 0xff3d444d);
    theme.link = pair(0xff0969da, 0xff4493f8);
    theme.inlineCodeBackground = pair(0x1f818b98, 0x33656c76);
    theme.markBackground = pair(0xfffff8c5, 0x66bb8009);
    theme.codeBlockBackground = pair(0xfff6f8fa, 0xff151b23);
    theme.tableStripeBackground = pair(0xfff6f8fa, 0xff151b23);

    constexpr qreal scales[] = {2, 1.5, 1.25, 1, 0.875, 0.85};
    for (int level = 0; level < 6; ++level) {
        theme.headings[level].fontScale = scales[level];
        theme.headings[level].ruleBelow = level < 2;
    }
    theme.headings[5].foreground = theme.secondaryText;
    return theme;
}

const MarkdownTheme &previewTheme()
{
    static const MarkdownTheme theme = [] {
        MarkdownTheme t = gitHubTheme();
        t.text = MarkdownTextStyle{};
        t.text.background = MarkdownColor{Qt::transparent, Qt::transparent};
        return t;
    }();
    return theme;
}

} // namespace ruvo
