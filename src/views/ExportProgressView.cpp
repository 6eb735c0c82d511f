#include "views/ExportProgressView.h"

#include "document/AppState.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

ExportProgressView::ExportProgressView(AppState *appState, QWidget *window)
    : QDialog(window)
    , m_appState(appState)
    , m_title(new QLabel(QStringLiteral("Loading images…"), this))
    , m_bar(new QProgressBar(this))
    , m_count(new QLabel(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Loading images…"));

    QFont headline = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    headline.setBold(true);
    m_title->setFont(headline);
    m_bar->setTextVisible(false);
    QFont small = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    small.setPointSize(11);
    m_count->setFont(small);
    m_count->setForegroundRole(QPalette::PlaceholderText);
    // Without this, Enter would press Cancel, since a dialog falls back to an auto-default button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ExportProgressView::reject);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget *item : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_count),
                          static_cast<QWidget *>(m_cancel)})
        item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_bar->setFixedWidth(kContentWidth);
    stack->addWidget(m_title, 0, Qt::AlignHCenter);
    stack->addWidget(m_bar, 0, Qt::AlignHCenter);
    stack->addWidget(m_count, 0, Qt::AlignHCenter);
    stack->addWidget(m_cancel, 0, Qt::AlignHCenter);

    if (appState) {
        connect(appState, &AppState::prefetchCompletedChanged, this, &ExportProgressView::update);
        connect(appState, &AppState::prefetchTotalChanged, this, &ExportProgressView::update);
    }
    update();
}

void ExportProgressView::update()
{
    const int completed = m_appState ? m_appState->prefetchCompleted() : 0;
    const int total = m_appState ? m_appState->prefetchTotal() : 0;
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // With completed 3 and total 0, the bar shows 1 of 1 while the label still says "3 of 0".
    m_bar->setRange(0, std::max(1, total));
    m_bar->setValue(std::clamp(completed, 0, std::max(1, total)));
    m_count->setText(QStringLiteral("%1 of %2").arg(completed).arg(total));
}

// Escape and the Cancel button: the fetch stops at once and closes the sheet.
void ExportProgressView::reject()
{
    if (m_appState)
        m_appState->cancelPrefetch();
}

void ExportProgressView::closeEvent(QCloseEvent *event)
{
    reject();
    // Accepting the event would hide the dialog while the fetch is still running.
    event->ignore();
}

} // namespace ruvo
