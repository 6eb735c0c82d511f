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

#include <atomic>
#include <thread>

namespace ruvo {

namespace {

// Small enough to stay in the cache between reading and decoding.
constexpr qsizetype kReadBlockSize = 256 * 1024;
// From this size on, the two halves of a file are read at once.
constexpr qint64 kSplitFileSize = 4 * 1024 * 1024;
// How far past the middle a line break is looked for.
constexpr qsizetype kSplitSearchSize = 64 * 1024;

struct StorageReadResult {
    std::optional<TextStorage> text;
    QString error; // the reason, without a text
};

// Where the second half of a large file starts: after the first "\n" past
// the middle, which cuts neither a sequence nor a "\r\n". None for a small
// file or one without a line break near its middle.
std::optional<qint64> secondHalfStart(const FileReader &file)
{
    if (file.sizeHint() < kSplitFileSize)
        return std::nullopt;
    const qint64 middle = file.sizeHint() / 2;
    QByteArray probe(kSplitSearchSize, Qt::Uninitialized);
    const qint64 read = file.readAt(middle, probe.data(), probe.size());
    const qsizetype lineEnd = read > 0 ? QByteArrayView(probe.constData(), read).indexOf('\n') : -1;
    if (lineEnd < 0)
        return std::nullopt;
    return middle + lineEnd + 1;
}

struct PartRead {
    std::optional<TextStorage> text; // none when the bytes are not UTF-8 or reading stopped
    std::optional<QString> failure;
};

// Reads [from, to) of the file, or from `from` to its end for a negative
// `to`. Stops early once `stop` is set, and sets it on failure, so that the
// other half does not go on for nothing.
PartRead readPart(const FileReader &file, qint64 from, qint64 to, std::atomic<bool> &stop)
{
    TextStorage::Utf8Builder builder((to >= 0 ? to : file.sizeHint()) - from);
    bool valid = true;
    PartRead part;
    part.failure = file.readBlocks(from, to, kReadBlockSize, [&](QByteArrayView block) {
        valid = builder.append(block);
        return valid && !stop.load(std::memory_order_relaxed);
    });
    if (valid && !part.failure && !stop)
        part.text = builder.finish();
    if (!part.text)
        stop = true;
    return part;
}

// The file decoded and indexed block by block as it is read, so its bytes are
// never held whole, with the reasons readUtf8File gives. A large file is read
// as two halves at once, the second on a thread of its own.
StorageReadResult readStorage(const QUrl &url)
{
    const FileReader file(url);
    if (!file.isOpen())
        return {std::nullopt, file.error()};
    std::atomic<bool> stop = false;
    PartRead first;
    std::optional<PartRead> second;
    if (const std::optional<qint64> split = secondHalfStart(file)) {
        second.emplace();
        const std::jthread reader([&] { *second = readPart(file, *split, -1, stop); });
        first = readPart(file, 0, *split, stop);
    } else {
        first = readPart(file, 0, -1, stop);
    }
    if (first.failure || (second && second->failure))
        return {std::nullopt, first.failure ? *first.failure : *second->failure};
    if (!first.text || (second && !second->text))
        return {std::nullopt, QStringLiteral("The file is not valid UTF-8 text.")};
    if (second)
        return {TextStorage::joined(*first.text, *second->text), {}};
    return {std::move(first.text), {}};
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
    const StorageReadResult read = readStorage(*m_currentFileURL);
    if (!read.text || *read.text == savedText || *read.text == m_text)
        return true;
    if (!askToReload(window))
        return true;
    reloadFrom(*read.text);
    return false;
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
    if (m_isDirty && !askToReload(window))
        return;
    reloadFrom(disk);
}

} // namespace ruvo
