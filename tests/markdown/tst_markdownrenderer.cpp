#include "markdown/MarkdownImageHandler.h"
#include "markdown/MarkdownRenderer.h"
#include "markdown/MatchEmphasis.h"
#include "markdown/MissingImagePlaceholder.h"
#include "markdown/TaskBox.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

using namespace ruvo;

namespace {

const QUrl kBase = QUrl(QStringLiteral("file:///docs/notes"));

QString describeObject(const QTextCharFormat &format)
{
    if (format.objectType() == TaskBox::ObjectType)
        return format.boolProperty(TaskBox::Checked) ? QStringLiteral("{done}") : QStringLiteral("{open}");
    const bool block = format.objectType() == MarkdownImageHandler::BlockImage;
    const QString url = format.stringProperty(MarkdownImageHandler::SourceURL);
    return QStringLiteral("{%1 %2}").arg(block ? QStringLiteral("block image") : QStringLiteral("image"),
                                         url.isEmpty() ? QStringLiteral("-") : url);
}

// A fragment as Markdown-like text, so a row reads like its input.
QString describeFragment(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    QString text = fragment.text();
    text.replace(QChar::LineSeparator, QStringLiteral("⏎"));
    text.replace(u'\t', u' ');
    if (format.objectType() >= QTextFormat::UserObject)
        text = describeObject(format);
    else if (format.fontFixedPitch())
        text = u'`' + text + u'`';
    if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        text = QStringLiteral("_{") + text + u'}';
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        text = QStringLiteral("^{") + text + u'}';
    if (format.fontUnderline() && !format.isAnchor())
        text = u'+' + text + u'+';
    if (format.background().style() != Qt::NoBrush && !format.fontFixedPitch())
        text = QStringLiteral("==") + text + QStringLiteral("==");
    if (format.fontStrikeOut())
        text = QStringLiteral("~~") + text + QStringLiteral("~~");
    if (format.fontItalic())
        text = u'_' + text + u'_';
    if (format.fontWeight() >= QFont::Bold)
        text = QStringLiteral("**") + text + QStringLiteral("**");
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        text = u'[' + text + QStringLiteral("](") + format.anchorHref() + u')';
    return text;
}

// Where a block sits: the quotes, code blocks and table cells around it.
QString describeContainers(QTextDocument *doc, const QTextBlock &block)
{
    // Walks from the innermost frame out to the root and prepends each part, so the outermost
    // container comes first: a code block in a quote reads "quote>code>".
    QStringList parts;
    for (QTextFrame *frame = doc->frameAt(block.position()); frame && frame != doc->rootFrame();
         frame = frame->parentFrame()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            // A quote is built as a one-cell table with a bar on its left. Size alone can't
            // decide, since a table with a single header cell is one by one as well; the left
            // border does.
            if (table->rows() == 1 && table->columns() == 1
                && table->cellAt(0, 0).format().toTableCellFormat().leftBorder() > 0) {
                parts.prepend(QStringLiteral("quote>"));
            } else {
                // Looked up by the block's position, so a block in a frame nested inside the cell
                // still finds the row and column of this outer table.
                const QTextTableCell cell = table->cellAt(block.position());
                parts.prepend(QStringLiteral("%1(%2,%3)>")
                                  .arg(cell.row() < table->format().headerRowCount() ? u"th" : u"td")
                                  .arg(cell.row())
                                  .arg(cell.column()));
            }
        } else if (frame->frameFormat().background().style() != Qt::NoBrush) {
            // Frames without a background add nothing to the line, so frames that only group
            // blocks don't show up in the expected text.
            parts.prepend(QStringLiteral("code>"));
        }
    }
    return parts.join(QString());
}

QString describeBlock(const QTextBlock &block)
{
    // Gives the kind, a colon and a space, then the text. Only the rule returns early, without the
    // colon, and that keeps dump() from taking it for an empty block.
    const QTextBlockFormat format = block.blockFormat();
    QString kind = QStringLiteral("p");
    if (format.headingLevel() > 0)
        kind = QStringLiteral("h%1").arg(format.headingLevel());
    else if (block.text().isEmpty() && format.background().style() == Qt::SolidPattern)
        return QStringLiteral("hr");
    // List membership replaces the kind chosen so far, while a plain indent is appended to it: a
    // bullet at the first level is "ul1", a further paragraph of the same item "p1".
    if (QTextList *list = block.textList())
        kind = QStringLiteral("ul%1").arg(list->format().indent());
    else if (format.indent() > 0)
        kind += QString::number(format.indent());
    if (format.marker() == QTextBlockFormat::MarkerType::Checked)
        kind += QStringLiteral(" [x]");
    else if (format.marker() == QTextBlockFormat::MarkerType::Unchecked)
        kind += QStringLiteral(" [ ]");
    if (format.alignment() & Qt::AlignHCenter)
        kind += QStringLiteral(" centre");
    else if (format.alignment() & Qt::AlignRight)
        kind += QStringLiteral(" right");
    // Trimming only touches the ends of the joined text, so spaces between fragments still count
    // in a comparison.
    QString text;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        text += describeFragment(it.fragment());
    return kind + QStringLiteral(": ") + text.trimmed();
}

// The document as one line per visible block; empty blocks (the ones the
// document keeps around frames) are left out.
QString dump(QTextDocument *doc)
{
    QStringList lines;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // The text is already trimmed, so a line can end in a colon and a space only when nothing
        // follows the kind. A paragraph that itself ends in a colon is kept.
        const QString described = describeBlock(block);
        if (described.endsWith(QStringLiteral(": ")))
            continue;
        const QString containers = describeContainers(doc, block);
        // Code lines use the raw block text, because describeBlock() would trim the indentation
        // and add backticks. That is how "  y();" keeps its two spaces.
        const bool isCode = containers.endsWith(QStringLiteral("code>"));
        lines << containers + (isCode ? block.text() : described);
    }
    return lines.join(u'\n');
}

// Passing std::nullopt as the base stands for an untitled document with no folder; leaving it out
// gives kBase. Everything else stays at the option defaults.
std::unique_ptr<QTextDocument> render(const QString &markdown, std::optional<QUrl> base = kBase)
{
    MarkdownRenderOptions options;
    options.baseURL = base;
    return renderMarkdown(markdown, options);
}

// Serves both provider interfaces from one table. Keys are compared as whole URL strings, so an
// image must be stored under its resolved address; no URL or an unknown one gives no image.
struct FixedImages : MarkdownBlockImageProvider, MarkdownInlineImageProvider {
    QHash<QString, MarkdownImage> images;
    std::optional<MarkdownImage> blockImage(const std::optional<QUrl> &url) const override
    {
        if (!url || !images.contains(url->toString()))
            return std::nullopt;
        return images.value(url->toString());
    }
    std::optional<MarkdownImage> inlineImage(const QUrl &url, const QString &) const override
    {
        return blockImage(url);
    }
};

// The laid-out size of the object that is the first character of a block.
QSizeF objectSize(const QTextBlock &block)
{
    // Valid only once the document has been laid out, since the block has no lines before that. An
    // object on the baseline lifts the line by its full height, so the ascent stands for the
    // height.
    const QTextLine line = block.layout()->lineAt(0);
    return {line.naturalTextWidth(), line.ascent()};
}

// Objects appear in the block text as the object replacement character. Without one the result is
// an invalid block, which callers must not measure.
QTextBlock blockWithObject(QTextDocument *doc)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(QChar::ObjectReplacementCharacter))
            return block;
    }
    return {};
}

// Sets both background roles and both text roles alike, so the result doesn't depend on which of
// each pair the renderer reads.
QPalette paletteWith(QColor window, QColor text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

class TestMarkdownRenderer : public QObject {
    Q_OBJECT

private slots:
    void constructs_data();
    void constructs();
    void manyFramesKeepTheirOrder();
    void codeBlockFontAndBackground();
    void quoteBarAndTableBorders();
    void coloursFollowTheScheme_data();
    void coloursFollowTheScheme();
    void blockImageSizes_data();
    void blockImageSizes();
    void placeholderDrawsInsideItsBox();
    void deepNestingStaysBounded();
    void taskBoxesAreDrawn();
    void searchEmphasis_data();
    void searchEmphasis();
    void searchEmphasisIsBounded();
    void matchesCountAndStepAsTheFindBars_data();
    void matchesCountAndStepAsTheFindBars();
};

void TestMarkdownRenderer::constructs_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("untitled");

    QTest::newRow("headings and paragraph")
        << QStringLiteral("# One\n\nText\n\n### Three\nSetext\n---") << QStringLiteral("h1: One\np: Text\nh3: Three\nh2: Setext") << false;
    QTest::newRow("emphasis, strong, strikethrough, code span")
        << QStringLiteral("*a* **b** ~~c~~ `d`") << QStringLiteral("p: _a_ **b** ~~c~~ `d`") << false;
    // A soft break is a space; a hard break ends the line inside the paragraph.
    QTest::newRow("soft and hard breaks")
        << QStringLiteral("a\nb  \nc\\\nd") << QStringLiteral("p: a b⏎c⏎d") << false;
    QTest::newRow("relative link resolved against the folder")
        << QStringLiteral("[x](sub/page.md) [y](https://example.org/a)")
        << QStringLiteral("p: [x](file:///docs/notes/sub/page.md) [y](https://example.org/a)") << false;
    QTest::newRow("untitled keeps relative links relative")
        << QStringLiteral("[x](page.md)") << QStringLiteral("p: [x](page.md)") << true;
    QTest::newRow("link to a heading stays in the document")
        << QStringLiteral("[up](#top)") << QStringLiteral("p: [up](#top)") << false;
    QTest::newRow("autolink extension")
        << QStringLiteral("see www.example.org now") << QStringLiteral("p: see [www.example.org](http://www.example.org) now") << false;
    QTest::newRow("nested bullet lists")
        << QStringLiteral("- a\n  - b\n- c") << QStringLiteral("ul1: a\nul2: b\nul1: c") << false;
    // Numbers are our own, so a list may start anywhere.
    QTest::newRow("ordered list starting at 3")
        << QStringLiteral("3. a\n4. b") << QStringLiteral("p1: 3. a\np1: 4. b") << false;
    QTest::newRow("second paragraph of an item is indented")
        << QStringLiteral("- a\n\n  more\n- b") << QStringLiteral("ul1: a\np1: more\nul1: b") << false;
    QTest::newRow("task list")
        << QStringLiteral("- [ ] open\n- [x] done\n\n1. [x] first") << QStringLiteral("p1: {open} open\np1: {done} done\np1: 1. {done} first") << false;
    QTest::newRow("fenced code block keeps lines and indentation")
        << QStringLiteral("```c\nint x;\n  y();\n```") << QStringLiteral("code>int x;\ncode>  y();") << false;
    QTest::newRow("indented code block")
        << QStringLiteral("    a\n    b") << QStringLiteral("code>a\ncode>b") << false;
    QTest::newRow("quote with a list inside")
        << QStringLiteral("> q\n>\n> - i") << QStringLiteral("quote>p: q\nquote>ul1: i") << false;
    QTest::newRow("nested quotes")
        << QStringLiteral("> a\n>> b") << QStringLiteral("quote>p: a\nquote>quote>p: b") << false;
    QTest::newRow("table with header and alignments")
        << QStringLiteral("| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |")
        << QStringLiteral("th(0,0)>p: a\nth(0,1)>p centre: b\nth(0,2)>p right: c\n"
                          "td(1,0)>p: 1\ntd(1,1)>p centre: 2\ntd(1,2)>p right: 3") << false;
    QTest::newRow("horizontal rule")
        << QStringLiteral("a\n\n***\n\nb") << QStringLiteral("p: a\nhr\np: b") << false;
    QTest::newRow("image alone is a block image resolved against the folder")
        << QStringLiteral("![alt](img/a.png)") << QStringLiteral("p: {block image file:///docs/notes/img/a.png}") << false;
    QTest::newRow("image in a line is inline")
        << QStringLiteral("a ![i](b.png) c") << QStringLiteral("p: a {image file:///docs/notes/b.png} c") << false;
    QTest::newRow("untitled relative image has no source")
        << QStringLiteral("![alt](a.png)") << QStringLiteral("p: {block image -}") << true;
    QTest::newRow("untitled absolute web image still resolves")
        << QStringLiteral("![alt](https://example.org/a.png)") << QStringLiteral("p: {block image https://example.org/a.png}") << true;
    QTest::newRow("image inside a link is a linked block image")
        << QStringLiteral("[![b](b.svg)](https://ci.example.org)")
        << QStringLiteral("p: [{block image file:///docs/notes/b.svg}](https://ci.example.org)") << false;
    // Raw HTML: the few tags the document can show act, the rest stays text.
    QTest::newRow("inline HTML bold, italic, break")
        << QStringLiteral("<b>x</b> <em>y</em><br>z") << QStringLiteral("p: **x** _y_⏎z") << false;
    QTest::newRow("unknown inline tag shown as written")
        << QStringLiteral("a <blink class=\"k\">b</blink>") << QStringLiteral("p: a <blink class=\"k\">b</blink>") << false;
    QTest::newRow("script block shown, never run")
        << QStringLiteral("<script>alert(1)</script>") << QStringLiteral("p: <script>alert(1)</script>") << false;
    QTest::newRow("centred HTML block with an image")
        << QStringLiteral("<p align=\"center\">\n  <img src=\"logo.png\" width=\"80\">\n  Hi<br/>there\n</p>")
        << QStringLiteral("p centre: {image file:///docs/notes/logo.png} Hi⏎there") << false;
    QTest::newRow("HTML comment hidden")
        << QStringLiteral("<!-- note -->\n\ntext") << QStringLiteral("p: text") << false;
    QTest::newRow("HTML details shown open with its summary")
        << QStringLiteral("<details>\n<summary>More</summary>\n\nInside\n\n</details>\n\nAfter")
        << QStringLiteral("p: **▾ More**\np: Inside\np: After") << false;
    QTest::newRow("HTML inline tags")
        << QStringLiteral("<kbd>Ctrl</kbd> H<sub>2</sub>O x<sup>2</sup> <mark>m</mark> <u>u</u> <ins>i</ins> "
                          "<del>d</del> <code>c</code> <span title=\"t\">s</span>")
        << QStringLiteral("p: `Ctrl` H_{2}O x^{2} ==m== +u+ +i+ ~~d~~ `c` s") << false;
    QTest::newRow("HTML lists")
        << QStringLiteral("<ul>\n<li>one</li>\n<li>two\n<ol start=\"3\"><li>three</li></ol></li>\n</ul>")
        << QStringLiteral("p1: • one\np1: • two\np2: 3. three") << false;
    QTest::newRow("HTML table")
        << QStringLiteral("<table>\n<tr><th>A</th><th>B</th></tr>\n<tr><td>1</td><td><b>2</b></td></tr>\n</table>\n\nafter")
        << QStringLiteral("th(0,0)>p: A\nth(0,1)>p: B\ntd(1,0)>p: 1\ntd(1,1)>p: **2**\np: after") << false;
    QTest::newRow("HTML preformatted text and rule")
        << QStringLiteral("<pre>\nline 1\n  line &lt;2&gt;\n</pre>\n\n<hr>\n\nb")
        << QStringLiteral("p: `line 1⏎  line <2>`\nhr\np: b") << false;
    QTest::newRow("HTML link")
        << QStringLiteral("<a href=\"x.md\">go</a>") << QStringLiteral("p: [go](file:///docs/notes/x.md)") << false;
}

void TestMarkdownRenderer::constructs()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    QFETCH(bool, untitled);
    // The explicit optional is needed: std::nullopt and a plain QUrl have no common type for the
    // conditional.
    const auto doc = render(markdown, untitled ? std::nullopt : std::optional<QUrl>(kBase));
    QCOMPARE(dump(doc.get()), expected);
}

void TestMarkdownRenderer::manyFramesKeepTheirOrder()
{
    // Enough code blocks and quotes to fill several of the invisible frames
    // that keep long documents fast to build.
    QString markdown;
    QStringList expected;
    // Each round adds five blocks and five expected lines, 750 in all. The number in the text
    // shows at once which round was lost or moved.
    for (int i = 0; i < 150; ++i) {
        markdown += QStringLiteral("# H%1\n\n```\nc%1\n```\n\n> q%1\n\n- item %1\n\n---\n\n").arg(i);
        expected << QStringLiteral("h1: H%1").arg(i) << QStringLiteral("code>c%1").arg(i)
                 << QStringLiteral("quote>p: q%1").arg(i) << QStringLiteral("ul1: item %1").arg(i) << QStringLiteral("hr");
    }
    MarkdownRenderOptions options;
    // A fixed width gives the layout lines to break, so the positions read below are defined.
    options.width = 400;
    const auto doc = renderMarkdown(markdown, options);
    QCOMPARE(dump(doc.get()), expected.join(u'\n'));
    // Laid out top to bottom in that order.
    qreal previous = -1;
    // Starting at -1 lets the first block sit at 0. Blocks without text are skipped: they are the
    // rules and the fillers around frames, whose tops may coincide with a neighbour's.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            continue;
        const qreal y = doc->documentLayout()->blockBoundingRect(block).top();
        QVERIFY2(y > previous, qPrintable(block.text()));
        previous = y;
    }
}

void TestMarkdownRenderer::codeBlockFontAndBackground()
{
    const auto doc = render(QStringLiteral("text\n\n```\ncode\n```"));
    // One short code block must give exactly one frame directly below the root, with no grouping
    // frame around it.
    const QList<QTextFrame *> frames = doc->rootFrame()->childFrames();
    QCOMPARE(frames.size(), 1);
    const QTextFrameFormat frame = frames[0]->frameFormat();
    // render() sets neither a scheme nor a palette, so this also pins the light colours as the
    // default.
    QCOMPARE(frame.background().color(), previewTheme().codeBlockBackground.light);
    QVERIFY(frame.padding() > 0);
    const QTextBlock code = frames[0]->firstCursorPosition().block();
    QCOMPARE(code.text(), QStringLiteral("code"));
    const QFont font = code.begin().fragment().charFormat().font();
    // QFontInfo reports the font really found on the machine, not the one asked for, so a
    // fixed-pitch font has to be installed.
    QVERIFY(QFontInfo(font).fixedPitch());
    // Smaller than body text, as code is.
    const QFont body = doc->begin().begin().fragment().charFormat().font();
    // The body format may leave its size unset. Resolving against the document's default font
    // fills the gap, so two real sizes are compared.
    QVERIFY(font.pointSizeF() < QFont(body).resolve(doc->defaultFont()).pointSizeF());
}

void TestMarkdownRenderer::quoteBarAndTableBorders()
{
    // A quote and a table side by side, because both are QTextTable objects and only their formats
    // set them apart.
    const auto doc = render(QStringLiteral("> q\n\n|a|\n|-|\n|1|\n|2|"));
    const QList<QTextFrame *> frames = doc->rootFrame()->childFrames();
    QCOMPARE(frames.size(), 2);
    auto *quote = qobject_cast<QTextTable *>(frames[0]);
    QVERIFY(quote);
    // The bar belongs to the cell, not to the table's frame. describeContainers() recognises a
    // quote by this same border.
    const QTextTableCellFormat bar = quote->cellAt(0, 0).format().toTableCellFormat();
    QVERIFY(bar.leftBorder() > 0);
    QCOMPARE(bar.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QCOMPARE(bar.rightBorder(), 0.0);

    auto *table = qobject_cast<QTextTable *>(frames[1]);
    QVERIFY(table);
    // Four source lines give three rows: the header and two body rows, without the delimiter line.
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 1);
    QCOMPARE(table->format().headerRowCount(), 1);
    QCOMPARE(table->format().borderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QVERIFY(table->format().border() > 0);
    // Header cells are bold; every second body row is striped.
    QVERIFY(table->cellAt(0, 0).firstCursorPosition().block().charFormat().fontWeight() > QFont::Normal);
    // Row 0 is the header, so row 1 is the first body row and stays plain, and row 2 is the second
    // and gets the stripe.
    QCOMPARE(table->cellAt(1, 0).format().background().style(), Qt::NoBrush);
    QCOMPARE(table->cellAt(2, 0).format().background().color(), previewTheme().tableStripeBackground.light);
}

void TestMarkdownRenderer::coloursFollowTheScheme_data()
{
    // The first two columns are input. textColourSet says whether body text carries its own
    // colour, darkColours which variant the link must use.
    QTest::addColumn<bool>("forceLight");
    QTest::addColumn<bool>("darkPalette");
    QTest::addColumn<bool>("textColourSet");
    QTest::addColumn<bool>("darkColours");

    // The preview leaves body text to the view, whose palette picks the rest.
    QTest::newRow("inherited, light palette") << false << false << false << false;
    QTest::newRow("inherited, dark palette") << false << true << false << true;
    // The PDF is light whatever the desktop: explicit dark text.
    QTest::newRow("forced light on a dark desktop") << true << true << true << false;
}

void TestMarkdownRenderer::coloursFollowTheScheme()
{
    QFETCH(bool, forceLight);
    QFETCH(bool, darkPalette);
    QFETCH(bool, textColourSet);
    QFETCH(bool, darkColours);
    MarkdownRenderOptions options;
    options.colorScheme = forceLight ? MarkdownColorScheme::Light : MarkdownColorScheme::Inherited;
    // The palette is passed even when light is forced, so the last row proves that the scheme wins
    // over a dark palette.
    options.palette = darkPalette ? paletteWith(QColor(30, 30, 30), Qt::white) : paletteWith(Qt::white, Qt::black);
    const auto doc = renderMarkdown(QStringLiteral("body [link](https://a.example)"), options);
    const QTextBlock block = doc->begin();
    const QTextCharFormat body = block.begin().fragment().charFormat();
    // The property itself is tested, because foreground() returns a default brush when none is set
    // and couldn't show that the view's colour is inherited.
    QCOMPARE(body.hasProperty(QTextFormat::ForegroundBrush), textColourSet);
    if (textColourSet)
        QVERIFY(body.foreground().color().lightness() < 80);
    // The paragraph has two fragments, "body " and the link, so one step reaches the link.
    QTextBlock::iterator it = block.begin();
    ++it;
    const QColor link = it.fragment().charFormat().foreground().color();
    QCOMPARE(link, previewTheme().link.resolved(darkColours));
    // The preview theme paints no background of its own.
    QCOMPARE(doc->rootFrame()->frameFormat().background().style(), Qt::NoBrush);
}

void TestMarkdownRenderer::blockImageSizes_data()
{
    // pixels is the size of the stored bitmap and points the size the source claims. The
    // photograph scales by 468 / 4000 = 0.117, and 3000 x 0.117 gives the height of 351.
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<QSizeF>("expected");

    // Stored 1200 pixels wide, shown at the column width with the source's 4:3 ratio.
    QTest::newRow("wide photograph shrinks to the column") << QSize(1200, 900) << QSizeF(4000, 3000) << QSizeF(468, 351);
    QTest::newRow("narrow image keeps its size") << QSize(100, 50) << QSizeF(100, 50) << QSizeF(100, 50);
    // No image: the placeholder, the column wide and 120 points high.
    QTest::newRow("missing image") << QSize() << QSizeF() << QSizeF(468, 120);
}

void TestMarkdownRenderer::blockImageSizes()
{
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, points);
    QFETCH(QSizeF, expected);
    auto images = std::make_shared<FixedImages>();
    // A default QSize is invalid, so the missing-image row leaves the table empty and the provider
    // answers with no image.
    if (pixels.isValid()) {
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The key is a.png already resolved against kBase, as the provider is asked with the full
        // address.
        images->images.insert(QStringLiteral("file:///docs/notes/a.png"), MarkdownImage{image, points});
    }
    // Laid out for a PDF page at 72 dpi, where a point is a unit.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    MarkdownRenderOptions options;
    options.baseURL = kBase;
    options.blockImageProvider = images;
    options.colorScheme = MarkdownColorScheme::Light;
    options.width = 468;
    // The writer and its buffer are declared before the document, so they outlive it and the
    // device stays valid for any layout.
    options.layoutDevice = &writer;
    const auto doc = renderMarkdown(QStringLiteral("![a](a.png)"), options);
    QCOMPARE(doc->textWidth(), 468.0);
    // Asking for the size forces the layout to finish; the value itself isn't used. objectSize()
    // below needs the lines this creates.
    doc->documentLayout()->documentSize();
    const QSizeF size = objectSize(blockWithObject(doc.get()));
    // Rounding absorbs the small fractions that scaling and font units leave behind.
    QCOMPARE(qRound(size.width()), qRound(expected.width()));
    QCOMPARE(qRound(size.height()), qRound(expected.height()));
}

void TestMarkdownRenderer::placeholderDrawsInsideItsBox()
{
    // The picture is larger than the box, which spans 20 to 180 across and 10 to 130 down, so
    // there is a white margin to check.
    QImage image(200, 140, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before any pixel is read.
        QPainter painter(&image);
        MissingImagePlaceholder::paint(painter, QRectF(20, 10, 160, 120), 1, false);
    }
    // Tinted inside, the dashed border on the edge, nothing outside.
    QVERIFY(image.pixelColor(100, 20).lightness() < 255);
    // These two points lie 10 pixels left of the box and 5 below it, so paint that spills over the
    // edge changes them.
    QCOMPARE(image.pixelColor(10, 70), QColor(Qt::white));
    QCOMPARE(image.pixelColor(100, 135), QColor(Qt::white));
    // The symbol in the middle is darker than the fill around it.
    int darkest = 255;
    // The box is centred on (100, 70). The scan covers 30 by 24 pixels around that point and keeps
    // the darkest, so the symbol's exact shape doesn't matter.
    for (int y = 58; y < 82; ++y) {
        for (int x = 85; x < 115; ++x)
            darkest = qMin(darkest, image.pixelColor(x, y).lightness());
    }
    // The point compared lies at the same height, inside the box but well left of the symbol.
    QVERIFY(darkest < image.pixelColor(40, 70).lightness());
}

void TestMarkdownRenderer::deepNestingStaysBounded()
{
    // Thousands of levels would overflow a recursive walk or the layout.
    const QString quotes = QString(5000, u'>') + QStringLiteral(" deep");
    // All 2000 markers stand on one line, each opening a list inside the item before it.
    const QString lists = QStringLiteral("- ").repeated(2000) + QStringLiteral("deep");
    for (const QString &markdown : {quotes, lists}) {
        MarkdownRenderOptions options;
        options.width = 500;
        const auto doc = renderMarkdown(markdown, options);
        // The height makes the layout run to its end, and the text check shows that limiting the
        // depth must not drop the content.
        QVERIFY(doc->documentLayout()->documentSize().height() > 0);
        QVERIFY(doc->toPlainText().contains(QStringLiteral("deep")));
    }
}

void TestMarkdownRenderer::taskBoxesAreDrawn()
{
    // A done task is a filled box with a white tick; an open one an empty box.
    const auto draw = [](const QString &markdown) {
        MarkdownRenderOptions options;
        options.width = 200;
        options.colorScheme = MarkdownColorScheme::Light;
        const auto doc = renderMarkdown(markdown, options);
        QImage image(doc->size().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc->drawContents(&painter);
        return image;
    };
    const auto count = [](const QImage &image, auto predicate) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += predicate(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    const auto accent = [](const QColor &c) { return c.blue() > 180 && c.red() < 80; };
    const QImage done = draw(QStringLiteral("- [x] x"));
    const QImage open = draw(QStringLiteral("- [ ] x"));
    QVERIFY(count(done, accent) > 20);
    QCOMPARE(count(open, accent), 0);
    // The open box's border is drawn, and the two differ only in the box.
    QVERIFY(count(open, [](const QColor &c) { return c.lightness() < 230; }) > 20);
}

void TestMarkdownRenderer::searchEmphasis_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expected");

    // Sources, targets and markup are not text the reader sees: they neither
    // change nor count. Matches are bold (**) on their colour (==).
    QTest::newRow("image source") << QStringLiteral("![board](img/board.jpg) a board") << QStringLiteral("board")
                                  << QStringLiteral("p: {image file:///docs/notes/img/board.jpg} a **==board==**");
    QTest::newRow("block image source") << QStringLiteral("![board](img/board.jpg)") << QStringLiteral("board")
                                        << QStringLiteral("p: {block image file:///docs/notes/img/board.jpg}");
    QTest::newRow("link target") << QStringLiteral("[a board](https://example.org/board)") << QStringLiteral("board")
                                 << QStringLiteral("p: [a ](https://example.org/board)[**==board==**](https://example.org/board)");
    QTest::newRow("code span and block")
        << QStringLiteral("`half_period`\n\n```\nhalf_period\n```") << QStringLiteral("half")
        << QStringLiteral("p: **`half`**`_period`\ncode>half_period");
    QTest::newRow("heading marker") << QStringLiteral("# Top #1") << QStringLiteral("#") << QStringLiteral("h1: Top **==#==**1");
    QTest::newRow("table pipes") << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |") << QStringLiteral("|")
                                 << QStringLiteral("th(0,0)>p: a\nth(0,1)>p: b\ntd(1,0)>p: 1\ntd(1,1)>p: 2");
    QTest::newRow("emphasis markers") << QStringLiteral("*a* **b** - c") << QStringLiteral("*")
                                      << QStringLiteral("p: _a_ **b** - c");
    QTest::newRow("list markers") << QStringLiteral("- a-b\n- c") << QStringLiteral("-")
                                  << QStringLiteral("ul1: a**==-==**b\nul1: c");
    QTest::newRow("every case, each kept") << QStringLiteral("Foo FOO foo") << QStringLiteral("foo")
                                           << QStringLiteral("p: **==Foo==** **==FOO==** **==foo==**");
    QTest::newRow("pattern characters are literal") << QStringLiteral("f(x) fx a.b axb") << QStringLiteral("(x)")
                                                    << QStringLiteral("p: f**==(x)==** fx a.b axb");
}

void TestMarkdownRenderer::searchEmphasis()
{
    QFETCH(QString, markdown);
    QFETCH(QString, search);
    QFETCH(QString, expected);
    const auto doc = render(markdown);
    const QString plain = doc->toPlainText();
    MatchEmphasis emphasis;
    emphasis.reset(doc.get());
    emphasis.setSearch({search, 0, Qt::red, Qt::yellow, {}});
    QCOMPARE(dump(doc.get()), expected);
    QCOMPARE(doc->toPlainText(), plain);
    for (const MatchRange &match : emphasis.matches())
        QCOMPARE(plain.mid(match.start, match.length).toLower(), search.toLower());

    // Taken away again, the document is as it was rendered.
    emphasis.setSearch({});
    QCOMPARE(dump(doc.get()), dump(render(markdown).get()));
}

void TestMarkdownRenderer::searchEmphasisIsBounded()
{
    // One paragraph of many matches: counted alike, emphasised a window at a time.
    const QString markdown = QStringLiteral("ab ").repeated(20'000);
    const auto doc = render(markdown);
    MatchEmphasis emphasis;
    emphasis.reset(doc.get());
    // The n-th "a" of the paragraph.
    const auto formatOf = [&](qsizetype index) {
        QTextCursor cursor(doc.get());
        cursor.setPosition(int(index * 3) + 1);
        return cursor.charFormat();
    };
    const auto isEmphasised = [&](qsizetype index) { return formatOf(index).fontWeight() >= QFont::Bold; };
    const auto backgroundOf = [&](qsizetype index) { return formatOf(index).background().color(); };
    emphasis.setSearch({QStringLiteral("a"), 15'000, Qt::red, Qt::yellow, {}});
    QCOMPARE(emphasis.matches().size(), 20'000);
    QCOMPARE(emphasis.current(), 15'000);
    QVERIFY(isEmphasised(15'000));
    QCOMPARE(backgroundOf(15'000), QColor(Qt::red));
    QCOMPARE(backgroundOf(15'001), QColor(Qt::yellow));
    QVERIFY(!isEmphasised(0));
    QVERIFY(!isEmphasised(19'999));
    QVERIFY(emphasis.windowEnd() - emphasis.windowStart() <= MatchEmphasis::kWindow);

    // Reading on further moves the emphasis along and leaves nothing behind.
    emphasis.emphasizeFrom(19'500 * 3);
    QVERIFY(isEmphasised(19'500));
    QVERIFY(isEmphasised(19'600));
    QVERIFY(!isEmphasised(15'000));
    emphasis.setSearch({});
    QVERIFY(!isEmphasised(19'500));
}

void TestMarkdownRenderer::matchesCountAndStepAsTheFindBars_data()
{
    QTest::addColumn<QString>("markdown");
    // Every match is visible text, each followed by its own mark (its
    // number), so the order shows as well as the count.
    QTest::newRow("paragraphs and breaks") << QStringLiteral("ab1 and ab2\nab3  \nab4\n\nAB5");
    QTest::newRow("headings, lists and quotes")
        << QStringLiteral("# ab1\n\n- ab2\n  - ab3\n1. ab4\n\n> ab5\n\nSetext ab6\n---");
    QTest::newRow("table cells in reading order") << QStringLiteral("| ab1 | ab2 |\n|---|---|\n| ab3 | ab4 |\n\nab5");
    QTest::newRow("code span and block") << QStringLiteral("`ab1` x\n\n```\nab2\n  ab3\n```\n\n    ab4");
    QTest::newRow("emphasis and link text")
        << QStringLiteral("*ab1* **ab2** ~~ab3~~ [ab4](https://example.org/x) <b>ab5</b>");
}

void TestMarkdownRenderer::matchesCountAndStepAsTheFindBars()
{
    QFETCH(QString, markdown);
    const QString search = QStringLiteral("ab");
    const auto doc = render(markdown);
    MatchEmphasis emphasis;
    emphasis.reset(doc.get());
    emphasis.setSearch({search, 0, Qt::red, Qt::yellow, {}});
    const QString plain = doc->toPlainText();
    QString shown;
    for (const MatchRange &match : emphasis.matches()) {
        shown += plain.at(match.start + match.length);
        // Emphasised wherever it is, code blocks included.
        QTextCursor cursor(doc.get());
        cursor.setPosition(int(match.start) + 1);
        QVERIFY2(cursor.charFormat().fontWeight() >= QFont::Bold, qPrintable(QString::number(shown.size())));
    }
    QString found;
    for (const MatchRange &match : findMatches(markdown, search))
        found += markdown.at(match.start + match.length);
    QCOMPARE(shown, found);
    QCOMPARE(found.size(), qsizetype(found.back().digitValue()));
}

// Fonts and text layout need the application object this macro creates. The moc include after it
// is required because the Q_OBJECT class lives in a source file.
QTEST_MAIN(TestMarkdownRenderer)
#include "tst_markdownrenderer.moc"
