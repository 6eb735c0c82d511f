#include "export/PDFExportDialogs.h"

#include "platform/Dialogs.h"
#include "platform/FileURL.h"
#include "platform/TextFile.h"

namespace ruvo {

namespace {

constexpr int kNamedFailures = 5;

QString describeFailure(const QUrl &url)
{
    return url.isLocalFile() ? lastPathComponent(url) : url.toString(QUrl::FullyEncoded);
}

} // namespace

bool savePDF(const QByteArray &bytes, const QString &baseName, QWidget *window)
{
    SavePanel panel;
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
