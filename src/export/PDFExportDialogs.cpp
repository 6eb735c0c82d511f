#include "export/PDFExportDialogs.h"

#include "platform/Dialogs.h"
#include "platform/FileURL.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

namespace {

constexpr int kNamedFailures = 5;

// Where the last PDF of this run was written.
std::optional<QUrl> &lastExportFolder()
{
    static std::optional<QUrl> folder;
    return folder;
}

QUrl startingFolder(const std::optional<QUrl> &documentFolder)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(documentFolder);
    return {}; // the panel's own default
#else
    for (const std::optional<QUrl> &folder : {documentFolder, lastExportFolder()}) {
        if (folder && folder->isLocalFile() && isDirectory(*folder))
            return *folder;
    }
    return QUrl::fromLocalFile(QDir::homePath());
#endif
}

QString describeFailure(const QUrl &url)
{
    return url.isLocalFile() ? lastPathComponent(url) : url.toString(QUrl::FullyEncoded);
}

} // namespace

bool savePDF(const QByteArray &bytes, const QString &baseName, const std::optional<QUrl> &documentFolder,
             QWidget *window)
{
    SavePanel panel;
    if (const QUrl folder = startingFolder(documentFolder); !folder.isEmpty())
        panel.directory = folder;
    panel.nameFieldValue = baseName + QStringLiteral(".pdf");
    panel.canCreateDirectories = true;
    panel.allowedExtensions = {QStringLiteral("pdf")};
    const std::optional<QUrl> url = Dialogs::current().runSavePanel(panel, window);
    if (!url)
        return false;
    const QString failure = writeFileAtomically(*url, bytes);
    if (!failure.isEmpty()) {
        showAlert(QStringLiteral("Could not export the PDF."), failure, window);
        return false;
    }
    if (url->isLocalFile())
        lastExportFolder() = QUrl::fromLocalFile(QFileInfo(url->toLocalFile()).absolutePath());
    return true;
}

void reportFailedImages(const QList<QUrl> &failed, QWidget *window)
{
    if (failed.isEmpty())
        return;
    const qsizetype n = failed.size();
    QStringList names;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, kNamedFailures); ++i)
        names.append(describeFailure(failed[i]));
    QString list = names.join(QLatin1Char('\n'));
    if (n > kNamedFailures)
        list += QStringLiteral("\n… and %1 more").arg(n - kNamedFailures);
    const QString message = n == 1 ? QStringLiteral("1 image could not be loaded.")
                                   : QStringLiteral("%1 images could not be loaded.").arg(n);
    showAlert(message, QStringLiteral("The PDF was exported with a placeholder in their place.\n\n") + list, window);
}

} // namespace ruvo
