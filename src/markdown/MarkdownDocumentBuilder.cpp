#include "markdown/MarkdownDocumentBuilder.h"

#include "images/ImageURLs.h"
#include "markdown/MarkdownImageHandler.h"
#include "markdown/TaskBox.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cstring>

namespace ruvo {

namespace {

// Deeper quotes are shown by indentation alone, deeper lists without further
// indentation: the document lays out each frame again for every frame
// around it, so nested frames cost in powers of their depth, and the page
// would have no width left anyway.
constexpr int kMaxQuoteDepth = 2;
constexpr int kMaxIndentLevel = 12;
// A table is laid out whole, all its cells at once, so the rows beyond this
// many cells, and every row of a table wider than the page can show, are
// written as lines of text instead.
constexpr int kMaxTableCells = 600;
constexpr int kMaxTableColumns = 64;
constexpr int kMaxBlockLength = 64 * 1024;
// The document finds a new frame's place among its siblings one by one, so
// top-level content moves into a new invisible frame every so many frames.
constexpr int kFramesPerContainer = 32;

// How many of a table's rows are laid out as a table; the rest go as lines.
int tableRowsShown(int rows, int columns)
{
    return columns > kMaxTableColumns ? 0 : qMin(rows, kMaxTableCells / columns);
}

QString literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

QString urlOf(cmark_node *node)
{
    const char *url = cmark_node_get_url(node);
    return url ? QString::fromUtf8(url) : QString();
}

// The GFM extensions register their node types at run time, so tables, strikethrough and task
// items cannot be case labels in a switch and are told apart by type name.
bool hasTypeString(cmark_node *node, const char *name)
{
    const char *type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

// Characters that mean structure to the document (block, frame and object
// markers) or a line end are never inserted as they come.
QString sanitized(QString text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case QChar::ParagraphSeparator:
            c = u' ';
            break;
        case QChar::ObjectReplacementCharacter:
        case 0xFDD0: // beginning of frame
        case 0xFDD1: // end of frame
            c = QChar::ReplacementCharacter;
            break;
        // A line separator passes through unchanged; hard line breaks and the br tag rely on that,
        // since both reach the document through insertText().
        default:
            break;
        }
    }
    return text;
}

// The text of a node's descendants, as an image's alternative text reads.
QString plainTextOf(cmark_node *node)
{
    QString text;
    cmark_iter *iter = cmark_iter_new(node);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        // Leaf nodes report only an enter event, and containers hold no text of their own, so
        // looking at enter events alone takes each piece once.
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *child = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(child)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            text += literalOf(child);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += u' ';
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return text;
}

// The anchor name a heading gets, as links to "#…" spell it: lower case,
// spaces as hyphens, other punctuation dropped.
QString headingSlug(const QString &text)
{
    // "What's New?" becomes "whats-new". Spaces are not merged, so "a & b" becomes "a--b": the
    // ampersand is dropped and both spaces turn into hyphens.
    QString slug;
    for (const QChar c : text.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            slug += c;
        else if (c.isSpace())
            slug += u'-';
    }
    return slug;
}

QString collapsedWhitespace(const QString &text)
{
    // Each run of whitespace becomes one space, also at either end, because the neighbouring token
    // may continue the same line: "  a \n b " gives " a b ". No-break spaces are kept.
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace() && c != QChar::Nbsp) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out += u' ';
        else if (space)
            out += u' ';
        space = false;
        out += c;
    }
    if (space)
        out += u' ';
    return out;
}

bool isHeadingTag(const QString &name)
{
    // Only the lower-case names h1 to h6 match, so a caller may use the second character as a
    // level and index the theme's six headings with it.
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

// A length attribute in CSS pixels (1/96 inch), as points.
std::optional<qreal> htmlLength(const QHash<QString, QString> &attributes, const QString &name)
{
    bool ok = false;
    QString value = attributes.value(name).trimmed();
    if (value.endsWith(QLatin1StringView("px")))
        value.chop(2);
    // "200px" and "200" both give 150 points. A missing attribute, a percentage such as "50%" and
    // zero give nothing, which leaves the image without a width limit.
    const qreal length = value.toDouble(&ok);
    if (!ok || length <= 0)
        return std::nullopt;
    return length * 72 / 96;
}

} // namespace

// m_emPixels is the base font size in pixels at the image handler's resolution: 12 points at 96
// dpi would be 16 pixels.
MarkdownDocumentBuilder::MarkdownDocumentBuilder(QTextDocument &document, const MarkdownRenderOptions &options,
                                                 bool dark, qreal basePointSize)
    : m_document(document)
    , m_options(options)
    , m_theme(options.theme)
    , m_dark(dark)
    , m_basePointSize(basePointSize)
    , m_emPixels(basePointSize * MarkdownImageHandler::formatDpi() / 72.0)
    , m_cursor(&document)
{
    // The theme's own colour wins over the black of the light scheme. With neither, m_textColor
    // stays empty and blockCharFormat() sets no foreground, which leaves the colour to whatever
    // draws the document.
    if (m_theme.text.foreground)
        m_textColor = color(*m_theme.text.foreground);
    else if (options.colorScheme == MarkdownColorScheme::Light)
        m_textColor = QColor(Qt::black); // the light appearance's text colour
}

QString MarkdownDocumentBuilder::resolvedLink(const QString &destination, const std::optional<QUrl> &base)
{
    if (destination.isEmpty() || destination.startsWith(u'#'))
        return destination;
    const QUrl url(destination);
    if (!url.isValid() || !url.isRelative())
        return destination;
    // Blanks and the like are escaped, as they must be in a written URI.
    if (!base)
        return url.toString(QUrl::FullyEncoded);
    QUrl folder = *base;
    if (!folder.path().endsWith(u'/'))
        folder.setPath(folder.path() + u'/');
    return folder.resolved(url).toString(QUrl::FullyEncoded);
}

std::optional<QUrl> MarkdownDocumentBuilder::linkBase() const
{
    return m_options.keepLinksRelative ? std::nullopt : m_options.baseURL;
}

void MarkdownDocumentBuilder::build(cmark_node *root)
{
    // The root entry stays at the bottom of the stack for the whole walk, so m_frames.back() can
    // be read at any depth. Its list depth of 0 makes top-level lists count from the start.
    m_frames.push_back({0, m_document.rootFrame()});
    // Grouping the edits keeps the document from laying itself out again after each insertion.
    m_cursor.beginEditBlock();
    cmark_iter *iter = cmark_iter_new(root);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_ENTER)
            enter(node, iter);
        else
            leave(node);
    }
    cmark_iter_free(iter);
    // The document keeps a block behind every frame. When the Markdown ends with a table, quote or
    // code block, that block is still unused and would show as a blank line.
    if (m_blockFresh && !m_atFrameStart)
        collapseEmptyBlock();
    m_cursor.endEditBlock();
}

void MarkdownDocumentBuilder::enter(cmark_node *node, cmark_iter *iter)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_DOCUMENT:
        return;
    case CMARK_NODE_BLOCK_QUOTE:
        beginQuote();
        return;
    case CMARK_NODE_LIST: {
        placePendingMarker();
        ListState list;
        list.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        list.tight = cmark_node_get_list_tight(node);
        list.nextNumber = cmark_node_get_list_start(node);
        list.level = qMin(indentLevel() + 1, kMaxIndentLevel);
        m_lists.push_back(list);
        return;
    }
    case CMARK_NODE_ITEM: {
        ItemState item;
        if (hasTypeString(node, "tasklist"))
            item.task = cmark_gfm_extensions_get_tasklist_item_checked(node) ? 2 : 1;
        if (!m_lists.empty() && m_lists.back().ordered)
            item.number = m_lists.back().nextNumber++;
        m_items.push_back(item);
        return;
    }
    case CMARK_NODE_PARAGRAPH:
        beginParagraph(node);
        return;
    case CMARK_NODE_HEADING:
        beginHeading(node);
        return;
    case CMARK_NODE_CODE_BLOCK:
        addCodeBlock(literalOf(node));
        return;
    case CMARK_NODE_HTML_BLOCK:
        addHtmlBlock(literalOf(node));
        return;
    case CMARK_NODE_THEMATIC_BREAK:
        addThematicBreak();
        return;
    case CMARK_NODE_TEXT:
        insertText(literalOf(node));
        return;
    case CMARK_NODE_SOFTBREAK:
        insertText(QStringLiteral(" "));
        return;
    case CMARK_NODE_LINEBREAK:
        insertText(QString(QChar::LineSeparator));
        return;
    case CMARK_NODE_CODE: {
        QTextCharFormat format = currentCharFormat();
        const qreal size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : m_basePointSize;
        format.merge(monospaceFormat(size * m_theme.codeFontScale));
        format.setBackground(color(m_theme.inlineCodeBackground));
        m_cursor.insertText(sanitized(literalOf(node)), format);
        return;
    }
    case CMARK_NODE_HTML_INLINE:
        for (const HtmlToken &token : tokenizeHtml(literalOf(node)))
            addInlineHtml(token);
        return;
    case CMARK_NODE_EMPH:
        ++m_inline.italic;
        invalidateCharFormat();
        return;
    case CMARK_NODE_STRONG:
        ++m_inline.bold;
        invalidateCharFormat();
        return;
    case CMARK_NODE_LINK:
        m_inline.links.push_back({resolvedLink(urlOf(node), linkBase()), false});
        invalidateCharFormat();
        return;
    case CMARK_NODE_IMAGE:
        insertImage(node, iter);
        return;
    default:
        break;
    }
    if (hasTypeString(node, "strikethrough")) {
        ++m_inline.strike;
        invalidateCharFormat();
    } else if (hasTypeString(node, "table")) {
        beginTable(node);
    } else if (hasTypeString(node, "table_header") || hasTypeString(node, "table_row")) {
        ++m_row;
        m_column = -1;
        m_headerRow = cmark_gfm_extensions_get_table_row_is_header(node);
        if (m_row >= m_tableRowsShown)
            beginTableTextRow();
    } else if (hasTypeString(node, "table_cell")) {
        beginTableCell();
    }
}

void MarkdownDocumentBuilder::leave(cmark_node *node)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_BLOCK_QUOTE:
        if (m_quoteDepth-- <= kMaxQuoteDepth)
            endFrame();
        return;
    case CMARK_NODE_LIST:
        m_lists.pop_back();
        // Only a list that is not inside another one keeps a gap below.
        if (int(m_lists.size()) == m_frames.back().listDepth)
            addBottomSpacing(em(m_theme.paragraphSpacing));
        return;
    case CMARK_NODE_ITEM:
        placePendingMarker();
        m_items.pop_back();
        return;
    case CMARK_NODE_PARAGRAPH:
    case CMARK_NODE_HEADING:
        m_blockImageParagraph = false;
        m_inline = {};
        invalidateCharFormat();
        return;
    case CMARK_NODE_EMPH:
        --m_inline.italic;
        invalidateCharFormat();
        return;
    case CMARK_NODE_STRONG:
        --m_inline.bold;
        invalidateCharFormat();
        return;
    case CMARK_NODE_LINK:
        for (auto it = m_inline.links.rbegin(); it != m_inline.links.rend(); ++it) {
            if (!it->second) {
                m_inline.links.erase(std::next(it).base());
                break;
            }
        }
        invalidateCharFormat();
        return;
    default:
        break;
    }
    if (hasTypeString(node, "strikethrough")) {
        --m_inline.strike;
        invalidateCharFormat();
    } else if (hasTypeString(node, "table")) {
        if (m_table)
            endTable();
        else if (m_row >= m_tableRowsShown)
            addBottomSpacing(em(m_theme.paragraphSpacing));
        m_tableRowsShown = INT_MAX;
    } else if (hasTypeString(node, "table_cell")) {
        m_inline = {};
        invalidateCharFormat();
    }
}

// --- Blocks ---

int MarkdownDocumentBuilder::indentLevel() const
{
    // Counts only lists opened since the innermost frame began, because that frame's left margin
    // has already moved its content in. A quote two lists deep is placed at level 2, while text
    // inside it starts again at 0 and a list there at 1.
    return qMin(int(m_lists.size()) - m_frames.back().listDepth, kMaxIndentLevel);
}

QTextCharFormat MarkdownDocumentBuilder::blockCharFormat() const
{
    QTextCharFormat format;
    if (m_quoteDepth > 0)
        format.setForeground(color(m_theme.secondaryText));
    else if (m_textColor)
        format.setForeground(*m_textColor);
    return format;
}

// The system's monospaced family, or where the system names none that is
// installed, the first monospaced family there is.
static QString codeFontFamily()
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A QFont holds the family asked for, QFontInfo the one actually matched, so a missing
    // monospaced font replaced by a proportional one is noticed here. Private families are passed
    // over below because they are meant for the system's own use.
    const QFontInfo info(fixed);
    if (info.fixedPitch())
        return info.family();
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            return family;
    }
    return fixed.family();
}

QTextCharFormat MarkdownDocumentBuilder::monospaceFormat(qreal pointSize) const
{
    // Looked up once, on the first call, because the search can go through every installed family.
    static const QString family = codeFontFamily();
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    format.setFontFixedPitch(true);
    format.setFontStyleHint(QFont::Monospace);
    format.setFontPointSize(pointSize);
    return format;
}

QTextBlockFormat MarkdownDocumentBuilder::paragraphFormat() const
{
    QTextBlockFormat format;
    format.setBottomMargin(em(m_theme.paragraphSpacing));
    format.setIndent(indentLevel());
    // This line height type adds to the font's natural height, so only the part above 1 is passed:
    // a theme value of 1.5 adds half an em between lines.
    format.setLineHeight(em(m_theme.lineHeight - 1), QTextBlockFormat::LineDistanceHeight);
    return format;
}

void MarkdownDocumentBuilder::beginBlock(QTextBlockFormat format, const QTextCharFormat &charFormat)
{
    if (const int unframed = qMin(m_quoteDepth - kMaxQuoteDepth, kMaxIndentLevel); unframed > 0)
        format.setLeftMargin(format.leftMargin() + unframed * em(m_theme.quoteBarWidth + m_theme.quotePadding));
    if (m_atFrameStart)
        format.setTopMargin(0);
    if (m_blockFresh) {
        m_cursor.setBlockFormat(format);
        // A table keeps each cell's format in the character format of the
        // cell's first block; replacing it would drop borders and padding.
        if (m_atCellStart)
            m_cursor.mergeBlockCharFormat(charFormat);
        else
            m_cursor.setBlockCharFormat(charFormat);
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
    m_blockFresh = false;
    m_atFrameStart = false;
    m_atCellStart = false;
    m_blockCharFormat = charFormat;
    m_inline = {};
    invalidateCharFormat();
    if (!m_items.empty() && m_items.back().markerPending)
        attachToList();
}

// Makes the block just begun the first block of the innermost list item:
// a bullet (or check box) from the document's list, or a number of our own,
// since lists here cannot start at any number but 1.
void MarkdownDocumentBuilder::attachToList()
{
    ItemState &item = m_items.back();
    item.markerPending = false;
    ListState &list = m_lists.back();
    QTextBlockFormat format = m_cursor.blockFormat();
    if (list.tight)
        format.setTopMargin(qMax(format.topMargin(), em(m_theme.listItemSpacing)));
    if (list.ordered) {
        const qreal width = m_document.indentWidth();
        format.setIndent(list.level);
        format.setTextIndent(-width);
        format.setTabPositions({QTextOption::Tab(width - em(0.4), QTextOption::RightTab),
                                QTextOption::Tab(width, QTextOption::LeftTab)});
        m_cursor.setBlockFormat(format);
        m_cursor.insertText(u'\t' + QString::number(item.number) + QStringLiteral(".\t"), m_blockCharFormat);
        if (item.task)
            insertTaskBox(item.task == 2);
        return;
    }
    if (item.task) {
        // A task shows its box where a bullet would be.
        format.setIndent(list.level);
        m_cursor.setBlockFormat(format);
        insertTaskBox(item.task == 2);
        return;
    }
    format.setIndent(0);
    m_cursor.setBlockFormat(format);
    if (list.list) {
        list.list->add(m_cursor.block());
    } else {
        QTextListFormat listFormat;
        constexpr QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                      QTextListFormat::ListSquare};
        listFormat.setStyle(bullets[qMin(list.level - 1, 2)]);
        listFormat.setIndent(list.level);
        list.list = m_cursor.createList(listFormat);
    }
}

void MarkdownDocumentBuilder::insertTaskBox(bool checked)
{
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), TaskBox::format(m_blockCharFormat, checked));
    m_cursor.insertText(QStringLiteral(" "), m_blockCharFormat);
}

// An item whose first content is not a paragraph (a nested list, a code
// block, nothing) still shows its marker, on a line of its own.
void MarkdownDocumentBuilder::placePendingMarker()
{
    // Does nothing outside an item or once the marker is placed, so callers need not check before
    // they insert content.
    if (m_items.empty() || !m_items.back().markerPending)
        return;
    // beginBlock() does the attaching. Without a gap below, the nested list or code block follows
    // right under its marker.
    QTextBlockFormat format = paragraphFormat();
    format.setBottomMargin(0);
    beginBlock(format, blockCharFormat());
}

void MarkdownDocumentBuilder::beginParagraph(cmark_node *node)
{
    QTextBlockFormat format = paragraphFormat();
    cmark_node *parent = cmark_node_parent(node);
    // Only a direct child of the item loses its gap; a paragraph in a quote inside a tight item
    // has the quote as its parent and keeps it.
    if (parent && cmark_node_get_type(parent) == CMARK_NODE_ITEM) {
        cmark_node *list = cmark_node_parent(parent);
        if (list && cmark_node_get_list_tight(list))
            format.setBottomMargin(0);
    }
    // A paragraph that is only an image (perhaps inside a link) shows it as
    // a block: as wide as the column allows, or the placeholder.
    cmark_node *child = cmark_node_first_child(node);
    // Looks through a link that has a single child, so a linked badge counts as an image. An empty
    // link, or one with several children, leaves child null and the paragraph an ordinary one.
    if (child && !cmark_node_next(child) && cmark_node_get_type(child) == CMARK_NODE_LINK) {
        cmark_node *inner = cmark_node_first_child(child);
        child = inner && !cmark_node_next(inner) ? inner : nullptr;
    }
    m_blockImageParagraph = child && !cmark_node_next(child) && cmark_node_get_type(child) == CMARK_NODE_IMAGE;
    // The extra line distance of running text would add empty space to the image's line.
    if (m_blockImageParagraph)
        format.setLineHeight(0, QTextBlockFormat::SingleHeight);
    beginBlock(format, blockCharFormat());
}

void MarkdownDocumentBuilder::beginHeading(cmark_node *node)
{
    const int level = qBound(1, cmark_node_get_heading_level(node), 6);
    const MarkdownHeadingStyle &style = m_theme.headings[level - 1];
    QTextBlockFormat format = paragraphFormat();
    format.setHeadingLevel(level);
    format.setTopMargin(em(m_theme.headingSpaceAbove));
    format.setBottomMargin(em(m_theme.headingSpaceBelow));
    format.setLineHeight(em(0.25 * style.fontScale), QTextBlockFormat::LineDistanceHeight);
    if (style.ruleBelow) {
        // The document draws this line in the colour of a brush that paints nothing else.
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        format.setBackground(QBrush(color(m_theme.border), Qt::NoBrush));
    }
    QTextCharFormat charFormat = blockCharFormat();
    charFormat.setFontPointSize(m_basePointSize * style.fontScale);
    charFormat.setFontWeight(style.weight);
    if (style.foreground && m_quoteDepth == 0)
        charFormat.setForeground(color(*style.foreground));
    // A repeated heading is told apart by "-1", "-2" … after its name.
    QString slug = headingSlug(plainTextOf(node));
    if (const int repeats = m_headingSlugs[slug]++; repeats > 0)
        slug += u'-' + QString::number(repeats);
    if (!slug.isEmpty())
        charFormat.setAnchorNames({slug});
    beginBlock(format, charFormat);
}

void MarkdownDocumentBuilder::prepareFrameInsertion()
{
    // Has to run first: the marker belongs on a line before the frame, and placing it may use up
    // the fresh block that the frame would otherwise take.
    placePendingMarker();
    // Only frames at the top level are counted. The first 32 go directly into the root frame, the
    // 33rd opens a container and is counted as its first, and the 65th opens the next.
    if (m_frames.size() == 1 && ++m_framesInContainer > kFramesPerContainer)
        startContainer();
    // A frame goes into an empty block of its own, which then takes no space.
    if (!m_blockFresh)
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_blockFresh = false;
}

void MarkdownDocumentBuilder::startContainer()
{
    // The cursor is still inside the old container. Its unused last block is collapsed, then the
    // cursor steps out behind it, so that containers stand side by side and do not nest.
    if (m_container) {
        if (m_blockFresh)
            collapseEmptyBlock();
        m_cursor = m_container->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
    } else if (!m_blockFresh) {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    QTextFrameFormat none;
    none.setMargin(0);
    none.setPadding(0);
    none.setBorder(0);
    m_container = m_cursor.insertFrame(none);
    // The bottom entry of the stack now stands for the container, which takes the place of the
    // root for top-level content.
    m_frames.front().frame = m_container;
    m_framesInContainer = 1;
    // The new container already holds one empty block, and prepareFrameInsertion() puts its frame
    // there without inserting another.
    m_blockFresh = true;
}

void MarkdownDocumentBuilder::addCodeBlock(const QString &literal)
{
    prepareFrameInsertion();
    QTextFrameFormat frameFormat;
    frameFormat.setBackground(color(m_theme.codeBlockBackground));
    frameFormat.setPadding(em(m_theme.codeBlockPadding));
    frameFormat.setBorder(0);
    frameFormat.setMargin(0);
    // A block's indent does not move a frame, so the list level is turned into a margin: level 2
    // with an indent width of 40 gives 80.
    frameFormat.setLeftMargin(indentLevel() * m_document.indentWidth());
    frameFormat.setBottomMargin(em(m_theme.paragraphSpacing));
    QTextFrame *frame = m_cursor.insertFrame(frameFormat);

    const qreal pointSize = m_basePointSize * m_theme.codeFontScale;
    QTextCharFormat charFormat = blockCharFormat();
    // Code in a quote keeps the normal text colour and not the quote's secondary one, provided a
    // text colour is set.
    if (m_quoteDepth > 0 && m_textColor)
        charFormat.setForeground(*m_textColor);
    charFormat.merge(monospaceFormat(pointSize));
    QTextBlockFormat blockFormat;
    blockFormat.setLineHeight(em(m_theme.codeFontScale * (m_theme.codeBlockLineHeight - 1)),
                              QTextBlockFormat::LineDistanceHeight);

    QStringView code(literal);
    // The newline that ends the last line would otherwise add an empty one: "a\nb\n" must give the
    // two lines "a" and "b". Only one is removed, so blank lines at the end of the code remain.
    if (code.endsWith(u'\n'))
        code.chop(1);
    bool first = true;
    for (QStringView line : code.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A new frame comes with one empty block. The first line takes it over; inserting a block
        // for it would leave a blank line at the top.
        if (first) {
            m_cursor.setBlockFormat(blockFormat);
            m_cursor.setBlockCharFormat(charFormat);
            first = false;
        } else {
            m_cursor.insertBlock(blockFormat, charFormat);
        }
        if (!line.isEmpty())
            m_cursor.insertText(sanitized(line.toString()), charFormat);
    }
    // Leaves the frame for the block behind it. That block is marked fresh, so the next content
    // uses it, but not as a frame's start, so it keeps its top margin.
    m_cursor = frame->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_blockFresh = true;
    m_atFrameStart = false;
}

void MarkdownDocumentBuilder::addThematicBreak()
{
    // The document places an empty block that directly follows a table
    // beside the table; the rule gets a block of its own after it.
    if (m_blockFresh && !m_atFrameStart) {
        collapseEmptyBlock();
        // Marking the collapsed block as used makes beginBlock() insert a new one for the rule, so
        // the zero height is not overwritten.
        m_blockFresh = false;
    }
    QTextBlockFormat format = paragraphFormat();
    format.setTopMargin(em(m_theme.ruleSpacing));
    format.setBottomMargin(em(m_theme.ruleSpacing));
    format.setLineHeight(0, QTextBlockFormat::SingleHeight);
    format.setBackground(color(m_theme.border));
    // An empty line in a font this small is as tall as the bar should be.
    QTextCharFormat charFormat;
    // The division allows for a line being taller than its font size: with a base of 12 points and
    // a rule height of 0.25, a font of 2.5 points makes a line of about 3. The lower bound keeps
    // the size above zero.
    charFormat.setFontPointSize(qMax(0.5, m_basePointSize * m_theme.ruleHeight / 1.2));
    beginBlock(format, charFormat);
}

void MarkdownDocumentBuilder::beginQuote()
{
    // Runs before the depth is raised, because a list marker still waiting belongs to the text
    // outside and must not get the quote's colour.
    prepareFrameInsertion();
    // Beyond the limit the depth is still counted, so that leave() stays in step, but the prepared
    // block is handed on and the content continues in the enclosing frame.
    if (++m_quoteDepth > kMaxQuoteDepth) {
        m_blockFresh = true;
        return;
    }
    // A one-cell table: the only frame whose left border alone can be drawn.
    QTextTableFormat tableFormat;
    tableFormat.setBorder(0);
    tableFormat.setCellPadding(0);
    tableFormat.setCellSpacing(0);
    tableFormat.setBorderCollapse(true);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setMargin(0);
    tableFormat.setLeftMargin(indentLevel() * m_document.indentWidth());
    tableFormat.setBottomMargin(em(m_theme.paragraphSpacing));
    QTextTable *table = m_cursor.insertTable(1, 1, tableFormat);

    QTextTableCellFormat cellFormat;
    cellFormat.setLeftBorder(em(m_theme.quoteBarWidth));
    cellFormat.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    cellFormat.setLeftBorderBrush(color(m_theme.border));
    cellFormat.setLeftPadding(em(m_theme.quotePadding));
    // Set before any text goes in, as the cell's format is kept with its first block;
    // m_atCellStart below makes beginBlock() merge into it.
    table->cellAt(0, 0).setFormat(cellFormat);

    m_cursor = table->cellAt(0, 0).firstCursorPosition();
    // Remembers how many lists were open outside, so indentLevel() starts from 0 within the quote.
    m_frames.push_back({int(m_lists.size()), table});
    m_blockFresh = true;
    m_atFrameStart = true;
    m_atCellStart = true;
}

void MarkdownDocumentBuilder::endFrame()
{
    // The last block's gap below would widen the frame.
    if (!m_blockFresh) {
        QTextBlockFormat noGap;
        noGap.setBottomMargin(0);
        m_cursor.mergeBlockFormat(noGap);
    } else if (!m_atFrameStart) {
        collapseEmptyBlock();
    }
    // Must happen before the entry is popped, as the frame is what leads to the block behind it.
    m_cursor = m_frames.back().frame->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_frames.pop_back();
    m_blockFresh = true;
    m_atFrameStart = false;
}

// The empty block the document keeps after a frame takes no height when
// nothing follows the frame.
void MarkdownDocumentBuilder::collapseEmptyBlock()
{
    // A fixed height of 0 would swallow text as well, so this is for a block that nothing more
    // will be written to.
    QTextBlockFormat format;
    format.setLineHeight(0, QTextBlockFormat::FixedHeight);
    m_cursor.setBlockFormat(format);
}

void MarkdownDocumentBuilder::addBottomSpacing(qreal pixels)
{
    // A fresh block here means the list ended with a frame, whose own bottom margin already makes
    // the gap.
    if (m_blockFresh)
        return;
    // The gap is only ever widened: a last item that is a loose paragraph or a heading may have as
    // much space already.
    if (m_cursor.blockFormat().bottomMargin() >= pixels)
        return;
    QTextBlockFormat gap;
    gap.setBottomMargin(pixels);
    m_cursor.mergeBlockFormat(gap);
}

void MarkdownDocumentBuilder::beginTable(cmark_node *node)
{
    prepareFrameInsertion();
    int rows = 0;
    for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row))
        ++rows;
    const int columns = cmark_gfm_extensions_get_table_columns(node);
    m_columnAlignments.clear();
    const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(node);
    for (int column = 0; column < columns; ++column) {
        const uint8_t a = alignments ? alignments[column] : 0;
        m_columnAlignments.append(a == 'c' ? Qt::AlignHCenter : a == 'r' ? Qt::AlignRight : Qt::AlignLeft);
    }
    m_row = -1;
    m_column = -1;
    m_table = nullptr;
    if (rows == 0 || columns == 0) {
        m_blockFresh = true;
        return;
    }
    m_tableRowsShown = tableRowsShown(rows, columns);
    if (m_tableRowsShown > 0)
        insertTable(m_tableRowsShown, columns, 1);
}

// A row past the table's shown ones: its cells on one line, set apart by bars.
void MarkdownDocumentBuilder::beginTableTextRow()
{
    if (m_table)
        endTable();
    QTextBlockFormat format = paragraphFormat();
    format.setBottomMargin(0);
    QTextCharFormat charFormat = blockCharFormat();
    if (m_headerRow)
        charFormat.setFontWeight(QFont::DemiBold);
    beginBlock(format, charFormat);
}

void MarkdownDocumentBuilder::insertTable(int rows, int columns, int headerRows)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderBrush(color(m_theme.border));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setHeaderRowCount(headerRows);
    format.setMargin(0);
    format.setLeftMargin(indentLevel() * m_document.indentWidth());
    format.setBottomMargin(em(m_theme.paragraphSpacing));
    m_table = m_cursor.insertTable(rows, columns, format);
    m_frames.push_back({int(m_lists.size()), m_table});
}

void MarkdownDocumentBuilder::beginTableCell()
{
    ++m_column;
    if (m_row >= m_tableRowsShown) {
        if (m_column > 0)
            m_cursor.insertText(QStringLiteral(" | "), m_blockCharFormat);
        return;
    }
    if (!m_table || m_row < 0 || m_row >= m_table->rows() || m_column >= m_table->columns()) {
        // Cells beyond the header's count are dropped; write nowhere.
        m_blockFresh = true;
        return;
    }
    QTextTableCell cell = m_table->cellAt(m_row, m_column);
    QTextTableCellFormat cellFormat;
    cellFormat.setTopPadding(em(m_theme.tableCellPaddingVertical));
    cellFormat.setBottomPadding(em(m_theme.tableCellPaddingVertical));
    cellFormat.setLeftPadding(em(m_theme.tableCellPaddingHorizontal));
    cellFormat.setRightPadding(em(m_theme.tableCellPaddingHorizontal));
    if (!m_headerRow && m_row % 2 == 0)
        cellFormat.setBackground(color(m_theme.tableStripeBackground));
    cell.setFormat(cellFormat);

    m_cursor = cell.firstCursorPosition();
    QTextBlockFormat format;
    format.setAlignment(m_columnAlignments.value(m_column, Qt::AlignLeft));
    format.setLineHeight(em(m_theme.lineHeight - 1), QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat charFormat = blockCharFormat();
    if (m_headerRow)
        charFormat.setFontWeight(QFont::DemiBold);
    m_blockFresh = true;
    m_atFrameStart = true;
    m_atCellStart = true;
    beginBlock(format, charFormat);
}

// Raw HTML outside paragraphs: the tags people write in READMEs take effect
// (paragraphs and divisions, centring, headings, details shown open with
// their summary, lists, tables, preformatted text, rules, and the inline
// tags); every other tag is shown as written. Comments are not shown.
void MarkdownDocumentBuilder::addHtmlBlock(const QString &html)
{
    placePendingMarker();
    bool blockOpen = false;
    int centred = 0;
    std::vector<QString> centringTags;
    const auto openBlock = [&](int headingLevel) {
        QTextBlockFormat format = paragraphFormat();
        if (centred > 0)
            format.setAlignment(Qt::AlignHCenter);
        if (!m_htmlListNumbers.empty())
            format.setIndent(qMin(indentLevel() + int(m_htmlListNumbers.size()), kMaxIndentLevel));
        if (m_inPre) {
            format.setBackground(color(m_theme.codeBlockBackground));
            format.setLineHeight(0, QTextBlockFormat::SingleHeight);
        }
        QTextCharFormat charFormat = blockCharFormat();
        if (headingLevel > 0) {
            const MarkdownHeadingStyle &style = m_theme.headings[headingLevel - 1];
            format.setHeadingLevel(headingLevel);
            charFormat.setFontPointSize(m_basePointSize * style.fontScale);
            charFormat.setFontWeight(style.weight);
        }
        beginBlock(format, charFormat);
        blockOpen = true;
    };
    const auto ensureBlock = [&] {
        if (!blockOpen)
            openBlock(0);
    };
    const QList<HtmlToken> tokens = tokenizeHtml(html);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const HtmlToken &token = tokens[i];
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        switch (token.kind) {
        case HtmlToken::Kind::Comment:
        case HtmlToken::Kind::Declaration:
            continue;
        case HtmlToken::Kind::Text: {
            QString decoded = decodeHtmlEntities(token.source);
            if (m_inPre) {
                // Lines stay lines; the breaks right after <pre> and before </pre> are not ones.
                if (i + 1 < tokens.size() && tokens[i + 1].name == u"pre" && decoded.endsWith(u'\n'))
                    decoded.chop(1);
                const QStringList lines = decoded.split(u'\n');
                for (qsizetype line = 0; line < lines.size(); ++line) {
                    if (line > 0 && blockOpen)
                        insertText(QString(QChar::LineSeparator));
                    if (!lines[line].isEmpty()) {
                        ensureBlock();
                        insertText(lines[line]);
                    }
                }
                continue;
            }
            QString text = collapsedWhitespace(decoded);
            if ((!blockOpen || m_cursor.atBlockStart()) && text.startsWith(u' '))
                text.remove(0, 1);
            if (text.isEmpty() || (m_table && text == u" "))
                continue;
            ensureBlock();
            insertText(text);
            continue;
        }
        case HtmlToken::Kind::StartTag:
        case HtmlToken::Kind::EndTag:
            break;
        }
        const QString &name = token.name;
        if (name == u"p" || name == u"div" || name == u"center" || name == u"details") {
            blockOpen = false;
            if (start && (name == u"center" || token.attributes.value(QStringLiteral("align")).toLower() == u"center")) {
                ++centred;
                centringTags.push_back(name);
            } else if (!start) {
                const auto it = std::find(centringTags.rbegin(), centringTags.rend(), name);
                if (it != centringTags.rend()) {
                    centringTags.erase(std::next(it).base());
                    --centred;
                }
            }
            continue;
        }
        if (isHeadingTag(name)) {
            if (start)
                openBlock(name[1].digitValue());
            else
                blockOpen = false;
            continue;
        }
        if (name == u"summary") {
            // Shown open, so the summary reads as the title of what follows.
            if (start) {
                openBlock(0);
                ++m_inline.htmlBold;
                insertText(QStringLiteral("▾ "));
            } else {
                blockOpen = false;
            }
            invalidateCharFormat();
            continue;
        }
        if (name == u"pre") {
            m_inPre = start;
            blockOpen = false;
            invalidateCharFormat();
            continue;
        }
        if (name == u"hr") {
            addThematicBreak();
            blockOpen = false;
            continue;
        }
        if (name == u"ul" || name == u"ol") {
            if (start)
                m_htmlListNumbers.push_back(name == u"ol" ? qMax(1, token.attributes.value(QStringLiteral("start")).toInt()) : 0);
            else if (!m_htmlListNumbers.empty())
                m_htmlListNumbers.pop_back();
            blockOpen = false;
            continue;
        }
        if (name == u"li") {
            blockOpen = false;
            if (start) {
                openBlock(0);
                int *number = m_htmlListNumbers.empty() ? nullptr : &m_htmlListNumbers.back();
                insertText(number && *number > 0 ? QString::number((*number)++) + QStringLiteral(". ")
                                                 : QStringLiteral("• "));
            }
            continue;
        }
        const bool inTable = m_table || m_htmlTableAsText;
        if (name == u"table") {
            if (start && !inTable)
                beginHtmlTable(tokens, i + 1);
            else if (!start && inTable)
                endHtmlTable();
            blockOpen = false;
            continue;
        }
        if (name == u"tr" || name == u"thead" || name == u"tbody" || name == u"tfoot") {
            if (start && name == u"tr" && inTable) {
                ++m_row;
                m_column = -1;
                if (m_row >= m_tableRowsShown)
                    beginTableTextRow();
            }
            blockOpen = false;
            continue;
        }
        if (name == u"td" || name == u"th") {
            if (start && inTable) {
                m_headerRow = name == u"th";
                // Cells before any <tr> make a first row of their own.
                if (m_row < 0) {
                    m_row = 0;
                    if (m_row >= m_tableRowsShown)
                        beginTableTextRow();
                }
                beginTableCell();
                blockOpen = !m_blockFresh;
            } else if (!start) {
                m_inline = {};
                invalidateCharFormat();
                blockOpen = inTable;
            }
            continue;
        }
        ensureBlock();
        addInlineHtml(token);
    }
    // What the block left open ends with it.
    if (m_table || m_htmlTableAsText)
        endHtmlTable();
    m_inPre = false;
    m_inline = {};
    invalidateCharFormat();
}

// A table written in HTML, sized by a look ahead to its end (or the end of
// the block): rows are its <tr>, columns the most cells in one of them. A
// table inside a table stays text.
void MarkdownDocumentBuilder::beginHtmlTable(const QList<HtmlToken> &tokens, qsizetype from)
{
    int rows = 0;
    int columns = 0;
    int cells = 0;
    bool headerFirst = false;
    for (qsizetype i = from; i < tokens.size(); ++i) {
        const HtmlToken &token = tokens[i];
        if (token.name == u"table")
            break;
        if (token.kind != HtmlToken::Kind::StartTag)
            continue;
        if (token.name == u"tr") {
            ++rows;
            cells = 0;
        } else if (token.name == u"td" || token.name == u"th") {
            if (rows == 0)
                rows = 1;
            columns = qMax(columns, ++cells);
            if (rows == 1 && token.name == u"th")
                headerFirst = true;
        }
    }
    prepareFrameInsertion();
    m_columnAlignments.clear();
    m_row = -1;
    m_column = -1;
    if (rows == 0 || columns == 0) {
        m_blockFresh = true;
        return;
    }
    m_tableRowsShown = tableRowsShown(rows, columns);
    m_htmlTableAsText = m_tableRowsShown < rows;
    if (m_tableRowsShown > 0)
        insertTable(m_tableRowsShown, columns, headerFirst ? 1 : 0);
}

void MarkdownDocumentBuilder::endHtmlTable()
{
    if (m_table)
        endTable();
    else if (m_row >= m_tableRowsShown)
        addBottomSpacing(em(m_theme.paragraphSpacing));
    m_htmlTableAsText = false;
    m_tableRowsShown = INT_MAX;
}

void MarkdownDocumentBuilder::endTable()
{
    m_cursor = m_table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_frames.pop_back();
    m_table = nullptr;
    m_blockFresh = true;
    m_atFrameStart = false;
}

// --- Inlines ---

QTextCharFormat MarkdownDocumentBuilder::currentCharFormat()
{
    if (m_charFormatValid)
        return m_charFormat;
    QTextCharFormat format = m_blockCharFormat;
    if (m_inline.bold + m_inline.htmlBold > 0)
        format.setFontWeight(QFont::Bold);
    if (m_inline.italic + m_inline.htmlItalic > 0)
        format.setFontItalic(true);
    if (m_inline.strike + m_inline.htmlStrike > 0)
        format.setFontStrikeOut(true);
    if (m_inline.htmlUnderline > 0)
        format.setFontUnderline(true);
    if (m_inline.htmlMark > 0)
        format.setBackground(color(m_theme.markBackground));
    if (m_inline.htmlSub > 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (m_inline.htmlSup > 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (m_inline.htmlCode > 0 || m_inPre) {
        const qreal size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : m_basePointSize;
        format.merge(monospaceFormat(size * m_theme.codeFontScale));
        if (!m_inPre)
            format.setBackground(color(m_theme.inlineCodeBackground));
    }
    if (!m_inline.links.empty() && !m_inline.links.back().first.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(m_inline.links.back().first);
        format.setForeground(color(m_theme.link));
    }
    m_charFormat = format;
    m_charFormatValid = true;
    return format;
}

void MarkdownDocumentBuilder::insertText(const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_blockFresh) // inline content outside any block (a stray cell)
        return;
    const QString clean = sanitized(text);
    const QTextCharFormat format = currentCharFormat();
    // A block is laid out whole, so a paragraph longer than some pages goes
    // on in blocks of their own, parted at a blank where there is one.
    for (qsizetype from = 0; from < clean.size();) {
        const qsizetype room = kMaxBlockLength - (m_cursor.position() - m_cursor.block().position());
        qsizetype length = clean.size() - from;
        if (length > room) {
            const qsizetype blank = room > 0 ? clean.lastIndexOf(u' ', from + room - 1) : -1;
            length = blank >= from ? blank + 1 - from : qMax<qsizetype>(room, 0);
        }
        if (length > 0) {
            m_cursor.insertText(length == clean.size() ? clean : clean.mid(from, length), format);
            from += length;
        }
        if (from < clean.size()) {
            QTextBlockFormat next = m_cursor.blockFormat();
            next.setTopMargin(0);
            QTextBlockFormat noGap;
            noGap.setBottomMargin(0);
            m_cursor.mergeBlockFormat(noGap);
            m_cursor.insertBlock(next, m_cursor.blockCharFormat());
        }
    }
}

void MarkdownDocumentBuilder::insertImage(cmark_node *node, cmark_iter *iter)
{
    // plainTextOf() walks with an iterator of its own, so the main walk still stands at the image
    // when it is reset below. The reset moves it past the image's whole subtree.
    const QString label = plainTextOf(node);
    // The alternative text is the image's, not text of the paragraph.
    cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
    insertImageObject(urlOf(node), label, m_blockImageParagraph, std::nullopt);
}

void MarkdownDocumentBuilder::insertImageObject(const QString &source, const QString &label, bool block,
                                                std::optional<qreal> maxWidth)
{
    if (m_blockFresh)
        return;
    QTextCharFormat format = currentCharFormat();
    format.setObjectType(block ? MarkdownImageHandler::BlockImage : MarkdownImageHandler::InlineImage);
    const auto url = resolveImageSource(source, m_options.baseURL);
    format.setProperty(MarkdownImageHandler::SourceURL, url ? url->toString(QUrl::FullyEncoded) : QString());
    format.setProperty(MarkdownImageHandler::Label, label);
    if (maxWidth)
        format.setProperty(MarkdownImageHandler::MaxWidthPoints, *maxWidth);
    if (!label.isEmpty())
        format.setToolTip(label);
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

// Formatting tags change the inline state; a tag closed that was never
// opened changes nothing.
bool MarkdownDocumentBuilder::applyHtmlTag(const HtmlToken &token)
{
    const bool start = token.kind == HtmlToken::Kind::StartTag;
    int *counter = nullptr;
    if (token.name == u"b" || token.name == u"strong")
        counter = &m_inline.htmlBold;
    else if (token.name == u"i" || token.name == u"em")
        counter = &m_inline.htmlItalic;
    else if (token.name == u"s" || token.name == u"del" || token.name == u"strike")
        counter = &m_inline.htmlStrike;
    else if (token.name == u"code" || token.name == u"kbd" || token.name == u"tt" || token.name == u"samp")
        counter = &m_inline.htmlCode;
    else if (token.name == u"sub")
        counter = &m_inline.htmlSub;
    else if (token.name == u"sup")
        counter = &m_inline.htmlSup;
    else if (token.name == u"mark")
        counter = &m_inline.htmlMark;
    else if (token.name == u"u" || token.name == u"ins")
        counter = &m_inline.htmlUnderline;
    if (counter) {
        if (start)
            ++*counter;
        else if (*counter > 0)
            --*counter;
        invalidateCharFormat();
        return true;
    }
    // A span only groups; its attributes style nothing here.
    if (token.name == u"span")
        return true;
    if (token.name == u"a" && start && !token.attributes.contains(QStringLiteral("href"))) {
        // A named place that links to "#name" lead to.
        const QString name = token.attributes.value(QStringLiteral("name"), token.attributes.value(QStringLiteral("id")));
        if (!name.isEmpty() && !m_blockFresh) {
            QTextBlockFormat format;
            format.setProperty(kAnchorNamesProperty,
                               m_cursor.blockFormat().property(kAnchorNamesProperty).toStringList() << name);
            m_cursor.mergeBlockFormat(format);
        }
        m_inline.links.push_back({QString(), true});
        invalidateCharFormat();
        return true;
    }
    if (token.name == u"a") {
        if (start) {
            m_inline.links.push_back(
                {resolvedLink(token.attributes.value(QStringLiteral("href")), linkBase()), true});
        } else {
            for (auto it = m_inline.links.rbegin(); it != m_inline.links.rend(); ++it) {
                if (it->second) {
                    m_inline.links.erase(std::next(it).base());
                    break;
                }
            }
        }
        invalidateCharFormat();
        return true;
    }
    return false;
}

void MarkdownDocumentBuilder::addInlineHtml(const HtmlToken &token)
{
    switch (token.kind) {
    case HtmlToken::Kind::Comment:
    case HtmlToken::Kind::Declaration:
        return;
    case HtmlToken::Kind::Text:
        insertText(token.source);
        return;
    case HtmlToken::Kind::StartTag:
    case HtmlToken::Kind::EndTag:
        break;
    }
    if (applyHtmlTag(token))
        return;
    if (token.kind == HtmlToken::Kind::StartTag && token.name == u"br") {
        insertText(QString(QChar::LineSeparator));
        return;
    }
    if (token.kind == HtmlToken::Kind::StartTag && token.name == u"img") {
        // Shown through the same providers as a Markdown image: the tag
        // itself never loads anything.
        insertImageObject(token.attributes.value(QStringLiteral("src")), token.attributes.value(QStringLiteral("alt")),
                          false, htmlLength(token.attributes, QStringLiteral("width")));
        return;
    }
    // Reached by unknown tags and by closing tags such as </br> or </img>, which appear in the
    // text exactly as written.
    insertText(token.source);
}

} // namespace ruvo
