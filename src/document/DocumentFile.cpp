// Opening, saving and noticing external changes: AppState's side of the disk.
#include "document/AppState.h"

#include "platform/Dialogs.h"
#include "platform/FileReader.h"
#include "platform/FileURL.h"
#include "platform/MessageText.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace ruvo {

namespace {

// Small enough to stay in the cache between reading and decoding.
constexpr qsizetype kReadBlockSize = 256 * 1024;

struct StorageReadResult {
    std::optional<TextStorage> text;
    QString error; // the reason, without a text
};

const QString &notUtf8Reason()
{
    static const QString reason = QStringLiteral("The file is not valid UTF-8 text.");
    return reason;
}

// The file decoded and indexed block by block as it is read, so its bytes are
// never held whole, with the reasons readUtf8File gives.
StorageReadResult readStorage(const QUrl &url)
{
    const FileReader file(url);
    if (!file.isOpen())
        return {std::nullopt, file.error()};
    TextStorage::Utf8Builder builder(file.sizeHint());
    bool valid = true;
    const std::optional<QString> failure = file.readBlocks(0, -1, kReadBlockSize, [&](QByteArrayView block) {
        valid = builder.append(block);
        return valid;
    });
    if (failure)
        return {std::nullopt, *failure};
    std::optional<TextStorage> text = valid ? builder.finish() : std::nullopt;
    if (!text)
        return {std::nullopt, notUtf8Reason()};
    return {std::move(text), {}};
}

} // namespace

std::optional<TextStorage> readTextFile(const QUrl &url, QWidget *window)
{
    StorageReadResult result = readStorage(url);
    if (!result.text) {
        showAlert(QStringLiteral("Could not open %1.").arg(quoted(lastPathComponent(url))),
                  QStringLiteral("ruvo reads UTF-8 text files. %1").arg(result.error), window);
        return std::nullopt;
    }
    return std::move(result.text);
}

std::optional<TextStorage> readTextFileForOpening(const QUrl &url, QWidget *window)
{
#ifndef Q_OS_MACOS
    if (isAbsentInExistingFolder(url))
        return TextStorage();
#endif
    return readTextFile(url, window);
}

void AppState::loadDocument(const TextStorage &text, const QUrl &url)
{
    setText(text);
    savedText = text;
    setCurrentFileURL(url);
    setWindowTitle(lastPathComponent(url));
    diskStamp = FileStamp::of(url);
    updateDirty();
}

bool AppState::saveToURL(const QUrl &url, QWidget *window)
{
    const QString failure = writeFileAtomically(url, m_text.toUtf8());
    if (!failure.isEmpty()) {
        showAlert(QStringLiteral("Could not save %1.").arg(quoted(lastPathComponent(url))), failure, window);
        return m_currentFileURL && saveElsewhere(window);
    }
    savedText = m_text;
    setCurrentFileURL(url);
    setWindowTitle(lastPathComponent(url));
    diskStamp = FileStamp::of(url);
    updateDirty();
    if (saveListener)
        saveListener(url);
    emit didSave(url);
    return true;
}

void AppState::saveAs(QWidget *window)
{
    SavePanel panel;
    panel.nameFieldValue = QStringLiteral("untitled");
    panel.directory = defaultSaveDirectory;
    panel.canCreateDirectories = true;
    if (const std::optional<QUrl> url = Dialogs::current().runSavePanel(panel, window))
        saveToURL(*url, window);
}

bool AppState::saveElsewhere(QWidget *window)
{
    // With no Save As item, this panel is the only way to keep the text when
    // the file's own place refuses it (folder removed, read-only, disk full).
    SavePanel panel;
    panel.nameFieldValue = m_windowTitle;
    const std::optional<QUrl> folder = documentDirectory();
    panel.directory = folder && QFileInfo(folder->toLocalFile()).isDir() ? *folder
                                                                         : QUrl::fromLocalFile(QDir::homePath());
    panel.canCreateDirectories = true;
    const std::optional<QUrl> url = Dialogs::current().runSavePanel(panel, window);
    return url && saveToURL(*url, window);
}

bool AppState::confirmSaveChanges(QWidget *window)
{
    if (!m_isDirty)
        return true;
    const Alert alert{
        QStringLiteral("Do you want to save the changes you made to %1?").arg(quoted(m_windowTitle)),
        QStringLiteral("Your changes will be lost if you don’t save them."),
        {QStringLiteral("Save"), QStringLiteral("Don’t Save"), QStringLiteral("Cancel")},
    };
    switch (Dialogs::current().runAlert(alert, window)) {
    case 0:
        if (!m_currentFileURL) {
            saveAs(window);
            return !m_isDirty;
        }
        return saveToURL(*m_currentFileURL, window);
    case 1:
        return true;
    default:
        return false;
    }
}

void AppState::checkForExternalChange(QWidget *window)
{
    if (!m_currentFileURL)
        return;
    const QUrl url = *m_currentFileURL;
    const std::optional<FileStamp> stamp = FileStamp::of(url);
    if (!stamp || stamp == diskStamp)
        return;
    // This version of the file counts as noticed, whatever follows.
    diskStamp = stamp;

    const StorageReadResult read = readStorage(url);
    if (!read.text || *read.text == savedText)
        return;
    const TextStorage &disk = *read.text;
    if (disk == m_text) {
        savedText = m_text; // the same value: later comparisons stop at identity
        updateDirty();
        return;
    }
    if (m_isDirty) {
        if (window) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        Alert alert{
            QStringLiteral("%1 was changed by another app.").arg(quoted(lastPathComponent(url))),
            QStringLiteral("Reloading it discards the unsaved changes you made in ruvo. If you keep your changes, "
                           "saving overwrites the other app’s version."),
            {QStringLiteral("Reload"), QStringLiteral("Keep My Changes")},
        };
        // Return (or Escape) never throws away what the user typed.
        alert.defaultButton = 1;
        if (Dialogs::current().runAlert(alert, window) != 0)
            return;
    }
    savedText = disk;
    setText(disk);
    updateDirty();
}

} // namespace ruvo
