#include "editor/EditorScrollView.h"

#include "editor/LineNumberRulerView.h"
#include "editor/RuvoTextView.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace ruvo {

EditorScrollView::EditorScrollView(QWidget *parent)
    : QWidget(parent)
    , m_textView(new RuvoTextView(this))
    , m_ruler(new LineNumberRulerView(m_textView))
{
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

void EditorScrollView::tile()
{
    const int width = m_rulersVisible ? int(std::ceil(m_ruler->ruleThickness())) : 0;
    m_textView->setLeftViewportMargin(width);
    const QRect area = m_textView->contentsRect();
    m_ruler->setGeometry(area.left(), area.top(), width, area.height());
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
