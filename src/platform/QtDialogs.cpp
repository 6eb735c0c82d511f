#include "platform/QtDialogs.h"

#include "platform/DesktopRoute.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLocale>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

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
    QAbstractButton *cancel = nullptr;
    for (const QString &title : alert.buttons) {
        // One role for all but Cancel keeps the buttons in the given order
        // whatever the desktop's button layout would do with roles.
        const bool isCancel = title == QStringLiteral("Cancel");
        QPushButton *button = box.addButton(title, isCancel ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        if (isCancel)
            cancel = button;
        buttons.append(button);
    }
    QAbstractButton *defaultButton = buttons.value(alert.defaultButton);
    box.setDefaultButton(qobject_cast<QPushButton *>(defaultButton));
    box.setEscapeButton(cancel ? cancel : defaultButton);
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    return index < 0 ? int(buttons.indexOf(box.escapeButton())) : index;
}

namespace {

// Qt's own file dialog opens small, with the names cut short; give it room.
// (A desktop's native dialog sizes itself and ignores this.)
void giveRoom(QFileDialog &dialog)
{
    dialog.resize(dialog.sizeHint().expandedTo(QtDialogs::minimumPanelSize));
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // Names get the most room; the date column fits a whole date and time.
        QHeaderView *header = details->header();
        header->resizeSection(0, QtDialogs::minimumPanelSize.width() * 9 / 20);
        const QString longestDate =
            QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
        if (header->count() > 3)
            header->resizeSection(3, details->fontMetrics().horizontalAdvance(longestDate) + 24);
    }
}

// A save dialog that gives a name of another type the first allowed
// extension before it accepts, so that its question about replacing a file
// is asked about the name that will be written ("report.txt" becomes
// "report.txt.pdf"). Qt adds its default suffix only to names without one.
class ExtensionSaveDialog : public QFileDialog {
public:
    ExtensionSaveDialog(QWidget *parent, const QStringList &extensions)
        : QFileDialog(parent)
        , m_extensions(extensions)
    {
    }

    void accept() override
    {
        auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString name = field ? field->text().trimmed() : QString();
        const bool allowed = std::any_of(m_extensions.begin(), m_extensions.end(), [&](const QString &extension) {
            return name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive);
        });
        if (!name.isEmpty() && !m_extensions.isEmpty() && !allowed && !QFileInfo(directory(), name).isDir())
            field->setText(name + QLatin1Char('.') + m_extensions.first());
        QFileDialog::accept();
    }

private:
    QStringList m_extensions;
};

} // namespace

std::optional<QUrl> QtDialogs::execSavePanel(const SavePanel &panel, QWidget *parent)
{
    ExtensionSaveDialog dialog(parent, panel.allowedExtensions);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::WindowModal);
    if (!panel.canCreateDirectories)
        dialog.setOption(QFileDialog::ReadOnly);
    if (panel.directory)
        dialog.setDirectory(panel.directory->toLocalFile());
    if (!panel.allowedExtensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : panel.allowedExtensions)
            patterns.append(QStringLiteral("*.") + extension);
        dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
        dialog.setDefaultSuffix(panel.allowedExtensions.first());
    }
    dialog.selectFile(panel.nameFieldValue);
    giveRoom(dialog);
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
    giveRoom(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}

bool QtDialogs::openExternally(const QUrl &url)
{
    // The last gate before the desktop, whatever the caller decided.
    if (desktopRoute(url) != DesktopRoute::Open)
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace ruvo
