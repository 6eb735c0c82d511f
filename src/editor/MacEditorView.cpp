#include "editor/MacEditorView.h"

#include "config/FontResolver.h"
#include "editor/EditorScrollView.h"
#include "editor/LineNumberRulerView.h"
#include "editor/RuvoTextView.h"
#include "platform/Appearance.h"
#include "editor/DisplayFormatLayer.h"
#include "syntax/SyntaxHighlighter.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr double kTypingHighlightDelay = 0.15;

} // namespace


MacEditorView::MacEditorView(const Inputs &inputs, QWidget *parent)
    : QWidget(parent)
{
    m_coordinator.inputs = inputs;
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
    // The text view is the coordinator's "delegate": every edit is noted
    // first (with its range), then the binding is written once per change.
    connect(view, &RuvoTextView::contentsChange, this, &MacEditorView::followViewEdit);
    connect(view, &RuvoTextView::textDidChange, this, &MacEditorView::textDidChange);

    m_scrollView->setRulersVisible(m_coordinator.inputs.showLineNumbers);
    applyConfig(m_coordinator.inputs.config);
    m_coordinator.appliedConfig = m_coordinator.inputs.config;
    m_coordinator.highlighter = new SyntaxHighlighter(
        view, [view = QPointer<RuvoTextView>(view)] { return view ? view->textStorage() : TextStorage(); },
        DisplayFormatLayer::syntaxPainter(view), this);
    m_coordinator.highlighter->setVisibleRangeReader([view = QPointer<RuvoTextView>(view)] {
        return view ? view->visibleRange() : std::pair<qsizetype, qsizetype>();
    });
}

void MacEditorView::updateView(const Inputs &inputs)
{
    m_coordinator.inputs = inputs;
    RuvoTextView *view = textView();
    if (!view)
        return;

    if (m_coordinator.appliedConfig != inputs.config) {
        applyConfig(inputs.config);
        m_coordinator.appliedConfig = inputs.config;
    }

    // The very same value after the user's own edit, so this costs nothing.
    if (inputs.text != view->textStorage()) {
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
    view->setTabWidth(config.tabWidth); // tab stops from the new font's space width
}

void MacEditorView::replaceText(const TextStorage &text, bool sameDocument)
{
    RuvoTextView *view = textView();
    const TextSelection old = view->selection();
    // The place is kept as the top line and the offset into it, as a reload
    // may change the lines above.
    const qsizetype oldTopLine = view->textStorage().lineAt(view->topPosition());
    const qsizetype oldTopOffset = view->topPosition() - view->textStorage().lineStart(oldTopLine);
    view->replaceText(text);
    // Not a user edit: nothing goes back to the document.
    m_writtenRevision = view->textRevision();
    m_coordinator.highlighter->scheduleHighlight(0);

    if (sameDocument) {
        // The same place in the new text, as far as it reaches.
        view->setSelection(old.anchor, old.position);
        const qsizetype line = std::min(oldTopLine, text.lineCount() - 1);
        view->scrollToPosition(std::min(text.lineStart(line) + oldTopOffset, text.lineEnd(line)));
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
    const Inputs &inputs = m_coordinator.inputs;
    const MatchColors colors{currentMatchColor(palette()), otherMatchColor(palette()), matchTextColor(palette())};
    DisplayFormatLayer::of(textView())->setMatches(inputs.matches, inputs.currentMatchIndex.value_or(-1), colors);
}

void MacEditorView::revealCurrentMatch()
{
    const Inputs &inputs = m_coordinator.inputs;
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
    RuvoTextView *view = textView();
    if (match.start < 0 || match.start + match.length > view->textStorage().size())
        return;
    view->revealRange(match.start, match.start + match.length, kRevealMargin);
}

void MacEditorView::followViewEdit(qsizetype position, qsizetype removed, qsizetype added)
{
    m_lastEdit = {position, removed, added};
}

void MacEditorView::textDidChange()
{
    const quint64 revision = textView()->textRevision();
    if (revision != m_writtenRevision) {
        const std::optional<TextEdit> edit = revision == m_writtenRevision + 1 ? std::optional(m_lastEdit) : std::nullopt;
        m_writtenRevision = revision;
        // A copy: writing the text may well bring the next update at once.
        const auto write = m_coordinator.inputs.onTextEdited;
        if (write)
            write(textView()->textStorage(), edit);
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
