/*
 * Runs modal questions through one replaceable Dialogs instance and holds back work that must not
 * interrupt them. Each run function keeps a ModalScope alive around its exec counterpart, so
 * nested questions raise a shared depth count. Work given to whenNoModal queues while that count
 * is above zero and is posted to the event loop once it is back at zero. The shared state has no
 * lock, so all of this expects a single thread.
 */
#include "platform/Dialogs.h"

#include "platform/QtDialogs.h"

#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace ruvo {

namespace {

std::unique_ptr<Dialogs> &slot()
{
    // Built on first use, so even an install() that comes first creates a QtDialogs and returns
    // it.
    static std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>();
    return dialogs;
}

int s_modalDepth = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> s_afterModal;

void postWhenNoModal(const QPointer<QObject> &context, std::function<void()> work)
{
    if (!context)
        return;
    // Passing the context to the timer makes Qt drop the work if that object is destroyed first.
    QTimer::singleShot(0, context, [context, work = std::move(work)]() mutable {
        // another alert may have started before this turn came
        if (Dialogs::isModalRunning())
            s_afterModal.emplace_back(context, std::move(work));
        else
            work();
    });
}

// Counts a running alert or panel; the work that waited for the last one to
// end is posted when it does.
class ModalScope {
public:
    ModalScope() { ++s_modalDepth; }
    ~ModalScope()
    {
        if (--s_modalDepth > 0)
            return;
        // Waiting work is posted, not run here, because the run function has yet to return its
        // answer.
        auto waiting = std::exchange(s_afterModal, {});
        for (auto &[context, work] : waiting)
            postWhenNoModal(context, std::move(work));
    }
};

} // namespace

int Dialogs::runAlert(const Alert &alert, QWidget *parent)
{
    ModalScope modal;
    return execAlert(alert, parent);
}

std::optional<QUrl> Dialogs::runSavePanel(const SavePanel &panel, QWidget *parent)
{
    ModalScope modal;
    return execSavePanel(panel, parent);
}

QList<QUrl> Dialogs::runOpenPanel(const OpenPanel &panel, QWidget *parent)
{
    ModalScope modal;
    return execOpenPanel(panel, parent);
}

bool Dialogs::isModalRunning()
{
    return s_modalDepth > 0;
}

void Dialogs::whenNoModal(QObject *context, std::function<void()> work)
{
    if (isModalRunning())
        s_afterModal.emplace_back(context, std::move(work));
    else
        postWhenNoModal(context, std::move(work));
}

Dialogs &Dialogs::current()
{
    return *slot();
}

std::unique_ptr<Dialogs> Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    std::swap(slot(), dialogs);
    return dialogs;
}

void showAlert(const QString &message, const QString &informativeText, QWidget *parent)
{
    Dialogs::current().runAlert(Alert{message, informativeText}, parent);
}

} // namespace ruvo
