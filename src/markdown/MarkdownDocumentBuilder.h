#pragma once

#include "markdown/HtmlTokenizer.h"
#include "markdown/MarkdownRenderer.h"

#include <QHash>
#include <QList>
#include <QTextCharFormat>
#include <QTextCursor>

#include <climits>
#include <vector>

struct cmark_node;
struct cmark_iter;
class QTextFrame;
class QTextList;
class QTextTable;

namespace ruvo {

// Walks a cmark-gfm syntax tree once and writes it into a document with a
// cursor. The walk is iterative and nesting is capped, so no input can
// exhaust the stack, here or in the document's layout.
class MarkdownDocumentBuilder {
public:
    MarkdownDocumentBuilder(QTextDocument &document, const MarkdownRenderOptions &options, bool dark,
                            qreal basePointSize);
    void build(cmark_node *root);

    // A link destination made absolute against the base.
    static QString resolvedLink(const QString &destination, const std::optional<QUrl> &base);

private:
    // What links resolve against: none where they stay relative.
    std::optional<QUrl> linkBase() const;

    struct ListState {
        bool ordered = false;
        bool tight = false;
        int nextNumber = 1;
        int level = 0; // indentation level of its items within the current frame
        QTextList *list = nullptr;
    };
    struct ItemState {
        bool markerPending = true; // the item's first block is still to come
        int task = 0;              // 0: no task, 1: open, 2: done
        int number = 0;
    };
    struct FrameState {
        int listDepth = 0; // lists open outside this frame
        QTextFrame *frame = nullptr;
    };
    // The inline styles in effect, counted so that mis-nested HTML tags and
    // Markdown emphasis cannot leave the two out of step.
    struct InlineState {
        int bold = 0;
        int italic = 0;
        int strike = 0;
        int htmlBold = 0;
        int htmlItalic = 0;
        int htmlStrike = 0;
        int htmlCode = 0;
        int htmlSub = 0;
        int htmlSup = 0;
        int htmlMark = 0;
        int htmlUnderline = 0;
        std::vector<std::pair<QString, bool>> links; // href, opened by an HTML tag
    };

    void enter(cmark_node *node, cmark_iter *iter);
    void leave(cmark_node *node);

    // Blocks.
    void beginBlock(QTextBlockFormat format, const QTextCharFormat &charFormat);
    void attachToList();
    void placePendingMarker();
    void insertTaskBox(bool checked);
    void beginParagraph(cmark_node *node);
    void beginHeading(cmark_node *node);
    void prepareFrameInsertion();
    void startContainer();
    void addCodeBlock(const QString &literal);
    void addThematicBreak();
    void addHtmlBlock(const QString &html);
    void beginHtmlTable(const QList<HtmlToken> &tokens, qsizetype from);
    void endTable();
    void endHtmlTable();
    void beginQuote();
    void endFrame();
    void collapseEmptyBlock();
    void beginTable(cmark_node *node);
    void insertTable(int rows, int columns, int headerRows);
    void beginTableCell();
    void beginTableTextRow();
    void addBottomSpacing(qreal pixels);

    // Inlines.
    void insertText(const QString &text);
    void insertImage(cmark_node *node, cmark_iter *iter);
    void insertImageObject(const QString &source, const QString &label, bool block, std::optional<qreal> maxWidth);
    void addInlineHtml(const HtmlToken &token);
    bool applyHtmlTag(const HtmlToken &token);
    QTextCharFormat currentCharFormat();
    void invalidateCharFormat() { m_charFormatValid = false; }

    // Formats.
    QTextBlockFormat paragraphFormat() const;
    QTextCharFormat blockCharFormat() const;
    QTextCharFormat monospaceFormat(qreal pointSize) const;
    QColor color(const MarkdownColor &pair) const { return pair.resolved(m_dark); }
    qreal em(qreal ems) const { return ems * m_emPixels; }
    int indentLevel() const;

    QTextDocument &m_document;
    const MarkdownRenderOptions &m_options;
    const MarkdownTheme &m_theme;
    bool m_dark;
    qreal m_basePointSize;
    qreal m_emPixels;
    std::optional<QColor> m_textColor;

    QTextCursor m_cursor;
    bool m_blockFresh = true;   // the cursor's block is empty and unused
    bool m_atFrameStart = true; // the next block is the first of its frame
    bool m_atCellStart = false; // ... and that frame is a table cell
    std::vector<ListState> m_lists;
    std::vector<ItemState> m_items;
    std::vector<FrameState> m_frames;
    int m_quoteDepth = 0;
    QTextFrame *m_container = nullptr; // holds the top-level content now
    int m_framesInContainer = 0;

    // The block being filled.
    QTextCharFormat m_blockCharFormat;
    qreal m_blockPointSize = 0;
    int m_headingLevel = 0;
    QHash<QString, int> m_headingSlugs; // how often each heading name came before
    bool m_inCode = false;
    bool m_blockImageParagraph = false;
    InlineState m_inline;
    QTextCharFormat m_charFormat;
    bool m_charFormatValid = false;

    // Tables.
    QTextTable *m_table = nullptr;
    QList<Qt::Alignment> m_columnAlignments;
    int m_row = -1;
    int m_column = -1;
    bool m_headerRow = false;
    int m_tableRowsShown = INT_MAX; // of the table being built; the rest are lines of text
    bool m_htmlTableAsText = false; // an HTML table goes on past its shown rows

    // Raw HTML lists and preformatted text.
    std::vector<int> m_htmlListNumbers; // per open list: the next number; 0 for bullets
    bool m_inPre = false;
};

} // namespace ruvo
