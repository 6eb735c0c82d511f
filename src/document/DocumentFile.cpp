// Opening, saving and noticing external changes: AppState's side of the disk.
#include "document/AppState.h"

#include "document/TextLoad.h"
#include "platform/Dialogs.h"
#include "platform/FileURL.h"
#include "platform/MessageText.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>


namespace ruvo {

void alertCouldNotOpen(const QUrl &url, const QString &reason, QWidget *window)
{
    showAlert(QStringLiteral("Could not open %1.").arg(quoted(lastPathComponent(url))),
              QStringLiteral("ruvo reads UTF-8 text files. %1").arg(reason), window);
}

std::optional<TextStorage> readTextFile(const QUrl &url, QWidget *window)
{
    TextLoad::Result result = TextLoad::read(url);
    if (!result.text) {
        alertCouldNotOpen(url, result.error, window);
        return std::nullopt;
    }
    return std::move(result.text);
}

std::optional<OpenedText> openTextFile(const QUrl &url, QWidget *window)
{
#ifndef Q_OS_MACOS
    if (isAbsentInExistingFolder(url))
        return OpenedText{TextStorage(), nullptr};
#endif
    TextLoad::Opening opening = TextLoad::open(url);
    if (!opening.first.text) {
        alertCouldNotOpen(url, opening.first.error, window);
        return std::nullopt;
    }
    return OpenedText{std::move(*opening.first.text), std::move(opening.rest)};
}

void AppState::loadDocument(const TextStorage &first, const QUrl &url, std::unique_ptr<TextLoad> rest)
{
    loadDocument(first, url);
    if (!rest)
        return;
    m_load = std::move(rest);
    connect(m_load.get(), &TextLoad::grew, this, &AppState::takeLoadedText);
    connect(m_load.get(), &TextLoad::finished, this, [this](const TextStorage &text) {
        takeLoadedText(text);
        endLoad();
        // The stamp is the one from before the read: a change meanwhile shows now.
        checkForExternalChange();
    });
    connect(m_load.get(), &TextLoad::failed, this, [this](const QString &reason) {
        const QUrl url = *m_currentFileURL;
        endLoad();
        // Back to what the window held before the file: nothing.
        savedText = TextStorage();
        setText(TextStorage());
        setCurrentFileURL(std::nullopt);
        setWindowTitle(QStringLiteral("untitled"));
        diskStamp.reset();
        emit loadFailed(url, reason);
    });
    diskStamp = m_load->stampAtStart();
    emit loadingChanged(true);
    emit changed();
}

void AppState::takeLoadedText(const TextStorage &text)
{
    // Nothing edits a loading document: the shown text is a prefix of this one.
    const qsizetype shown = m_text.size();
    savedText = text;
    setText(text, TextEdit{shown, 0, text.size() - shown});
}

void AppState::endLoad()
{
    // Inside one of the load's own signals.
    m_load.release()->deleteLater();
    emit loadingChanged(false);
    emit changed();
}

void AppState::loadDocument(const TextStorage &text, const QUrl &url)
{
    // A file opened over one still being read ends that load, and says so,
    // so that Save and the exports are offered again.
    if (m_load) {
        m_load.reset();
        emit loadingChanged(false);
    }
    setText(text);
    savedText = text;
    setCurrentFileURL(url);
    setWindowTitle(lastPathComponent(url));
    diskStamp = FileStamp::of(url);
    updateDirty();
}

bool AppState::saveToURL(const QUrl &url, QWidget *window)
{
    if (isLoading())
        return false;
    if (m_currentFileURL == url && !keepsOtherAppsChange(window))
        return false;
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

bool AppState::askToReload(QWidget *window)
{
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    Alert alert{
        QStringLiteral("%1 was changed by another app.").arg(quoted(lastPathComponent(*m_currentFileURL))),
        QStringLiteral("Reloading it discards the unsaved changes you made in ruvo. If you keep your changes, "
                       "saving overwrites the other app’s version."),
        {QStringLiteral("Reload"), QStringLiteral("Keep My Changes")},
    };
    // Return (or Escape) never throws away what the user typed.
    alert.defaultButton = 1;
    return Dialogs::current().runAlert(alert, window) == 0;
}

void AppState::reloadFrom(const TextStorage &disk)
{
    savedText = disk;
    setText(disk);
    updateDirty();
}

bool AppState::keepsOtherAppsChange(QWidget *window)
{
    // Changes are otherwise noticed only on coming back to the front, so a
    // save while ruvo stayed there would overwrite them unasked.
    const std::optional<FileStamp> stamp = FileStamp::of(*m_currentFileURL);
    if (!stamp || stamp == diskStamp)
        return true;
    diskStamp = stamp;
    const TextLoad::Result read = TextLoad::read(*m_currentFileURL);
    if (!read.text || *read.text == savedText || *read.text == m_text)
        return true;
    if (!askToReload(window))
        return true;
    reloadFrom(*read.text);
    return false;
}

void AppState::checkForExternalChange(QWidget *window)
{
    // A load in progress looks at the stamp again when it ends.
    if (!m_currentFileURL || isLoading())
        return;
    const QUrl url = *m_currentFileURL;
    const std::optional<FileStamp> stamp = FileStamp::of(url);
    if (!stamp || stamp == diskStamp)
        return;
    // This version of the file counts as noticed, whatever follows.
    diskStamp = stamp;

    const TextLoad::Result read = TextLoad::read(url);
    if (!read.text || *read.text == savedText)
        return;
    const TextStorage &disk = *read.text;
    if (disk == m_text) {
        savedText = m_text; // the same value: later comparisons stop at identity
        updateDirty();
        return;
    }
    if (m_isDirty && !askToReload(window))
        return;
    reloadFrom(disk);
}

} // namespace ruvo
