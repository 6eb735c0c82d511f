#include "platform/Dialogs.h"

#include "platform/QtDialogs.h"

namespace ruvo {

namespace {
std::unique_ptr<Dialogs> &slot()
{
    static std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>();
    return dialogs;
}
} // namespace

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
