#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace ruvo {

// The save step both PDF exports share: a save panel proposing
// baseName + ".pdf", then an atomic write, or the "Could not export the
// PDF." alert. Whether the file was written. The panel opens in the
// document's folder; for an untitled document in the folder the last PDF
// was exported to, else in the home folder.
bool savePDF(const QByteArray &bytes, const QString &baseName, const std::optional<QUrl> &documentFolder,
             QWidget *window = nullptr);

// After a written Markdown export: the alert that lists the images that could
// not be loaded (the first five, then how many more); nothing when none failed.
void reportFailedImages(const QList<QUrl> &failed, QWidget *window = nullptr);

} // namespace ruvo
