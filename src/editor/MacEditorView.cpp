#include "editor/MacEditorView.h"

#include "config/FontResolver.h"
#include "editor/EditorScrollView.h"
#include "editor/LineNumberRulerView.h"
#include "editor/RuvoTextView.h"
#include "platform/Appearance.h"
#include "editor/DisplayFormatLayer.h"
#include "syntax/SyntaxHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr double kTypingHighlightDelay = 0.15;

// The visual line (as the view's vertical scroll bar counts lines) that
// holds a position of the view's text.
struct VisualLine {
    int number;
    qreal height;
};

VisualLine visualLineAt(QTextDocument *document, qsizetype position)
{
    const QTextBlock block = document->findBlock(int(position));
    // Lays the block out if it never was, so its lines are known.
    document->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout() ? block.layout()->lineForTextPosition(int(position - block.position()))
                                          : QTextLine();
    if (!line.isValid())
        return {block.firstLineNumber(), 0};
    return {block.firstLineNumber() + line.lineNumber(), line.height()};
}

// A block never laid out counts as one line. Lays out the blocks that will
// share the screen with a match, so the line numbers used to scroll to it
// are the ones the view ends up showing.
void layOutAround(QTextDocument *document, qsizetype start, qsizetype end, qreal viewportHeight)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    qreal covered = 0;
    for (QTextBlock block = document->findBlock(int(start)); block.isValid() && covered < viewportHeight;
         block = block.previous())
        covered += layout->blockBoundingRect(block).height();
    covered = 0;
    for (QTextBlock block = document->findBlock(int(end)); block.isValid() && covered < viewportHeight;
         block = block.next())
        covered += layout->blockBoundingRect(block).height();
}

} // namespace

MacEditorView::MacEditorView(const Inputs &inputs, QWidget *parent)
    : QWidget(parent)
{
    m_coordinator.parent = inputs;
    createViews();
    updateView(inputs);
}

RuvoTextView *MacEditorView::textView() const
{
    return m_scrollView ? m_scrollView->textView() : nullptr;
}

void MacEditorView::createViews()
{
    m_scrollView = new EditorScrollView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollView);
    setFocusProxy(m_scrollView);

    RuvoTextView *view = m_scrollView->textView();
    view->setUndoRedoEnabled(true);
    // The text view is the coordinator's "delegate": every edit reaches the
    // mirror first (with its range), then the binding once per change.
    connect(view->document(), &QTextDocument::contentsChange, this, &MacEditorView::followViewEdit);
    connect(view, &RuvoTextView::textDidChange, this, &MacEditorView::textDidChange);

    m_scrollView->setRulersVisible(m_coordinator.parent.showLineNumbers);
    applyConfig(m_coordinator.parent.config);
    m_coordinator.appliedConfig = m_coordinator.parent.config;
    m_coordinator.highlighter = new SyntaxHighlighter(view, DisplayFormatLayer::syntaxPainter(view), this);
}

void MacEditorView::updateView(const Inputs &inputs)
{
    m_coordinator.parent = inputs;
    RuvoTextView *view = textView();
    if (!view)
        return;

    if (m_coordinator.appliedConfig != inputs.config) {
        applyConfig(inputs.config);
        m_coordinator.appliedConfig = inputs.config;
    }

    // Compared with the mirror, which holds the view's text as the file
    // does: the same buffer after the user's own edit, so this costs nothing.
    if (inputs.text != m_mirror.text()) {
        const bool sameDocument = inputs.documentURL && inputs.documentURL == m_coordinator.shownURL;
        replaceText(inputs.text, sameDocument);
    }
    m_coordinator.shownURL = inputs.documentURL;
    if (view->isReadOnly() != inputs.isReadOnly)
        view->setReadOnly(inputs.isReadOnly);

    m_coordinator.highlighter->setLanguage(inputs.language);
    m_scrollView->setTopInset(inputs.topInset);
    updateRuler(inputs.showLineNumbers);
    paintMatches();
    revealCurrentMatch();

    if (m_coordinator.wasSearchVisible && !inputs.isSearchVisible) {
        // After the find bar has gone, so typing goes back to the text.
        QTimer::singleShot(0, view, [view] {
            if (view->window())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
    m_coordinator.wasSearchVisible = inputs.isSearchVisible;
}

void MacEditorView::applyConfig(const RuvoConfig &config)
{
    RuvoTextView *view = textView();
    view->setTabInsertsSpaces(config.tabInsertsSpaces);
    view->setAutoIndent(config.autoIndent);
    const QFont font = resolveFont(config.fontNames, config.fontSize);
    view->setEditorFont(font);
    // Also when the widget already had this font: the document's own font
    // and the tab stops are what the text is drawn with.
    if (view->document()->defaultFont() != font)
        view->document()->setDefaultFont(font);
    view->setTabWidth(config.tabWidth); // tab stops from the new font's space width
}

void MacEditorView::replaceText(const QString &text, bool sameDocument)
{
    RuvoTextView *view = textView();
    const QTextCursor old = view->textCursor();
    const qsizetype oldStart = old.selectionStart();
    const qsizetype oldLength = old.selectionEnd() - oldStart;
    const bool anchorAtEnd = old.anchor() > old.position();
    // The view scrolls by lines, and a block counts as one line until it is
    // laid out: the place is kept as the top block and the line within it.
    const QTextBlock oldTopBlock = view->firstVisibleTextBlock();
    const int oldTopBlockNumber = oldTopBlock.blockNumber();
    const int oldTopLine = view->verticalScrollBar()->value() - oldTopBlock.firstLineNumber();
    const int oldLeft = view->horizontalScrollBar()->value();

    {
        // Not a user edit: nothing goes back to the document.
        const QScopedValueRollback guard(m_replacingText, true);
        view->replaceText(text);
    }
    m_mirror.reset(text);
    m_textEdited = false;
    view->document()->clearUndoRedoStacks();
    m_coordinator.highlighter->scheduleHighlight(0);

    QTextCursor cursor(view->document());
    if (sameDocument) {
        const qsizetype length = m_mirror.viewLength();
        const qsizetype start = std::min(oldStart, length);
        const qsizetype end = start + std::min(oldLength, length - start);
        cursor.setPosition(int(anchorAtEnd ? end : start));
        cursor.setPosition(int(anchorAtEnd ? start : end), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        QTextDocument *document = view->document();
        const QTextBlock top = document->findBlockByNumber(std::min(oldTopBlockNumber, document->blockCount() - 1));
        layOutAround(document, top.position(), top.position(), view->viewport()->height());
        const int line = std::clamp(oldTopLine, 0, std::max(0, top.lineCount() - 1));
        // The scroll bars clamp to the new content.
        view->verticalScrollBar()->setValue(top.firstLineNumber() + line);
        view->horizontalScrollBar()->setValue(oldLeft);
    } else {
        view->setTextCursor(cursor);
        view->verticalScrollBar()->setValue(0);
        view->horizontalScrollBar()->setValue(0);
    }
}

void MacEditorView::updateRuler(bool showLineNumbers)
{
    if (m_scrollView->rulersVisible() != showLineNumbers)
        m_scrollView->setRulersVisible(showLineNumbers); // re-tiles
    if (m_scrollView->rulersVisible())
        m_scrollView->ruler()->refresh();
}

QColor MacEditorView::currentMatchColor(const QPalette &palette)
{
    return isDarkAppearance(palette) ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

QColor MacEditorView::otherMatchColor(const QPalette &palette)
{
    QColor yellow = isDarkAppearance(palette) ? QColor(255, 214, 10) : QColor(255, 204, 0);
    yellow.setAlphaF(0.6f);
    return yellow;
}

QColor MacEditorView::matchTextColor(const QPalette &)
{
    // Light syntax colours of a dark appearance on yellow or orange would
    // fade into it; dark text reads on both match colours in either appearance.
    return QColor(0x1d, 0x1d, 0x1f);
}

void MacEditorView::paintMatches()
{
    const Inputs &inputs = m_coordinator.parent;
    const qsizetype length = m_mirror.text().size();
    const QColor current = currentMatchColor(palette());
    const QColor other = otherMatchColor(palette());
    const QColor text = matchTextColor(palette());
    QList<MatchHighlight> highlights;
    highlights.reserve(inputs.matches.size());
    for (qsizetype i = 0; i < inputs.matches.size(); ++i) {
        const MatchRange &match = inputs.matches[i];
        if (match.start < 0 || match.start + match.length > length)
            continue;
        const qsizetype start = m_mirror.toViewPosition(match.start);
        const qsizetype end = m_mirror.toViewPosition(match.start + match.length);
        const bool isCurrent = inputs.currentMatchIndex && *inputs.currentMatchIndex == i;
        highlights.append({start, end - start, isCurrent ? current : other, text});
    }
    DisplayFormatLayer::of(textView())->setMatchHighlights(highlights);
}

void MacEditorView::revealCurrentMatch()
{
    const Inputs &inputs = m_coordinator.parent;
    const std::optional<int> index = inputs.currentMatchIndex;
    if (!index || *index < 0 || *index >= inputs.matches.size()) {
        m_coordinator.revealedMatch.reset();
        return;
    }
    // Once per search and index: the user may have scrolled away since.
    const RevealedMatch wanted{inputs.searchString, *index};
    if (m_coordinator.revealedMatch == wanted)
        return;
    m_coordinator.revealedMatch = wanted;

    const MatchRange &match = inputs.matches[*index];
    if (match.start < 0 || match.start + match.length > m_mirror.text().size())
        return;
    RuvoTextView *view = textView();
    QTextDocument *document = view->document();
    const qsizetype start = m_mirror.toViewPosition(match.start);
    const qsizetype end = m_mirror.toViewPosition(match.start + match.length);
    layOutAround(document, start, end, view->viewport()->height());
    const VisualLine first = visualLineAt(document, start);
    const VisualLine last = visualLineAt(document, end);

    // The view scrolls by whole lines: the smallest scroll that shows the
    // match's lines and the margin above and below them.
    const qreal lineHeight = first.height > 0 ? first.height : QFontMetricsF(document->defaultFont()).lineSpacing();
    const int margin = int(std::ceil(kRevealMargin / lineHeight));
    const int visibleLines = std::max(1, int(view->viewport()->height() / lineHeight));
    const int top = first.number - margin;
    const int bottom = last.number + margin;
    QScrollBar *scrollBar = view->verticalScrollBar();
    int value = scrollBar->value();
    if (top < value)
        value = top;
    else if (bottom >= value + visibleLines)
        value = std::min(top, bottom - visibleLines + 1);
    scrollBar->setValue(std::clamp(value, scrollBar->minimum(), scrollBar->maximum()));
}

void MacEditorView::followViewEdit(int position, int removed, int added)
{
    if (m_replacingText)
        return;
    QTextDocument *document = textView()->document();
    const qsizetype viewLength = document->characterCount() - 1;
    // Reported ranges may reach over the document's final separator.
    const qsizetype from = std::clamp<qsizetype>(position, 0, viewLength);
    const qsizetype to = std::clamp<qsizetype>(qsizetype(position) + added, from, viewLength);
    QTextCursor span(document);
    span.setPosition(int(from));
    span.setPosition(int(to), QTextCursor::KeepAnchor);
    bool changed = m_mirror.applyViewEdit(from, removed, span.selectedText());
    if (m_mirror.viewLength() != viewLength) {
        // Never seen; should a report ever be off, the whole text decides.
        changed |= m_mirror.syncWithView(document->toRawText());
    }
    m_textEdited = m_textEdited || changed;
}

void MacEditorView::textDidChange()
{
    if (m_textEdited) {
        m_textEdited = false;
        // A copy: writing the text may well bring the next update at once.
        const auto write = m_coordinator.parent.onTextEdited;
        if (write)
            write(m_mirror.text());
    }
    if (m_scrollView->rulersVisible())
        m_scrollView->ruler()->refresh();
    m_coordinator.highlighter->scheduleHighlight(kTypingHighlightDelay);
}

void MacEditorView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && textView())
        paintMatches(); // the other appearance's colours
}

} // namespace ruvo
