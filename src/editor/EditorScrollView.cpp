#include "editor/EditorScrollView.h"

#include "editor/LineNumberRulerView.h"
#include "editor/RuvoTextView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

EditorScrollView::EditorScrollView(QWidget *parent)
    : QWidget(parent)
    , m_textView(new RuvoTextView(this))
    , m_ruler(new LineNumberRulerView(m_textView))
    , m_topStrip(new QWidget(m_textView))
{
    m_topStrip->setBackgroundRole(QPalette::Base);
    m_topStrip->setAutoFillBackground(true);
    m_topStrip->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textView);
    setFocusProxy(m_textView);

    m_ruler->hide();
    m_textView->installEventFilter(this);
    connect(m_ruler, &LineNumberRulerView::ruleThicknessChanged, this, &EditorScrollView::tile);
    tile();
}

void EditorScrollView::setRulersVisible(bool visible)
{
    if (visible == m_rulersVisible)
        return;
    m_rulersVisible = visible;
    m_ruler->setVisible(visible);
    // the line count may have changed while the ruler was hidden
    m_ruler->refresh();
    tile();
}

void EditorScrollView::setTopInset(int inset)
{
    inset = std::max(0, inset);
    if (inset == m_topInset)
        return;
    const bool scrolled = m_textView->topPosition() > 0;
    // The view scrolls by screen lines: as many as the strip is high keep the
    // text in place while the strip covers what was at the top.
    const qreal lineHeight = QFontMetricsF(m_textView->font()).lineSpacing();
    const int lines = lineHeight > 0 ? int(std::lround((inset - m_topInset) / lineHeight)) : 0;
    m_topInset = inset;
    tile();
    if (scrolled)
        m_textView->scrollRows(lines);
}

void EditorScrollView::tile()
{
    const int width = m_rulersVisible ? int(std::ceil(m_ruler->ruleThickness())) : 0;
    m_textView->setViewportInsets(width, m_topInset);
    const QRect area = m_textView->contentsRect();
    m_ruler->setGeometry(area.left(), area.top() + m_topInset, width, area.height() - m_topInset);
    m_topStrip->setGeometry(area.left(), area.top(), area.width(), m_topInset);
    m_topStrip->setVisible(m_topInset > 0);
}

bool EditorScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView && event->type() == QEvent::Resize)
        tile();
    return QWidget::eventFilter(watched, event);
}

void EditorScrollView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per window, on the next turn: a newly opened document takes typing
    // at once, without stealing focus each time the editor is shown again.
    if (window() != this && window() != m_shownInWindow) {
        m_shownInWindow = window();
        QTimer::singleShot(0, m_textView, [textView = m_textView] { textView->setFocus(Qt::OtherFocusReason); });
    }
}

} // namespace ruvo
