#include "platform/QtDialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace ruvo {

int QtDialogs::execAlert(const Alert &alert, QWidget *parent)
{
    QMessageBox box(alert.style == AlertStyle::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QString(), alert.message, QMessageBox::NoButton, parent);
    box.setInformativeText(alert.informativeText);
    // Texts name files and quote configuration values: never read them as
    // HTML (a file named "<h1>x" or one holding a link). Qt offers no setter
    // for the informative text's format, so every label of the box gets it.
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        // The first button is the default (Return); "Cancel" answers Escape.
        const QString &title = alert.buttons[i];
        const auto role = title == QStringLiteral("Cancel") ? QMessageBox::RejectRole
                          : i == 0                           ? QMessageBox::AcceptRole
                                                             : QMessageBox::DestructiveRole;
        QPushButton *button = box.addButton(title, role);
        if (i == 0)
            box.setDefaultButton(button);
        buttons.append(button);
    }
    if (alert.buttons.size() == 1)
        box.setEscapeButton(buttons.first());
    box.exec();
    const int index = buttons.indexOf(box.clickedButton());
    return index < 0 ? int(alert.buttons.size()) - 1 : index;
}

std::optional<QUrl> QtDialogs::execSavePanel(const SavePanel &panel, QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::WindowModal);
    if (!panel.canCreateDirectories)
        dialog.setOption(QFileDialog::ReadOnly);
    if (panel.directory)
        dialog.setDirectory(panel.directory->toLocalFile());
    dialog.selectFile(panel.nameFieldValue);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().first();
}

QList<QUrl> QtDialogs::execOpenPanel(const OpenPanel &panel, QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::WindowModal);
    if (panel.canChooseDirectories && !panel.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!panel.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}

bool QtDialogs::openExternally(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace ruvo
