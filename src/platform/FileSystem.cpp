/*
 * Creates folders, copies files without overwriting and lists a folder by extension. The two
 * writing functions return a finished sentence on failure and nullopt on success, while the
 * listing answers a missing folder with an empty list.
 */
#include "platform/FileSystem.h"

#include "platform/CodePointOrder.h"
#include "platform/FileStamp.h"
#include "platform/FileURL.h"
#include "platform/MessageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ruvo {

std::optional<QString> createFolder(const QString &path)
{
    std::error_code error;
    // The error_code overload does not throw on file system errors. Its false result for an
    // existing folder is no failure, so only the code is checked.
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (error)
        return sentence(QString::fromLocal8Bit(error.message()));
    return std::nullopt;
}

std::optional<QString> copyToNewFile(const QString &source, const QString &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return sentence(input.errorString());
    const QByteArray bytes = input.readAll();
    QFile file(target);
    // NewOnly makes the existence check and the creation one step, so no file can slip in between
    // them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return sentence(file.errorString());
    // write() may only fill QFile's buffer; flush() brings out errors such as a full disk.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is read before remove(), which can replace the file's error.
        const QString reason = sentence(file.errorString());
        file.remove();
        return reason;
    }
    return std::nullopt;
}

QList<QUrl> filesWithExtension(const QUrl &folder, const QString &extension)
{
    const QString resolved = QFileInfo(folder.toLocalFile()).canonicalFilePath();
    if (resolved.isEmpty())
        return {};
    const QDir directory(resolved);
    QStringList names;
    // QDir leaves hidden entries out unless asked for them. Devices, pipes
    // and sockets are listed, so that reading one can say what it is.
    for (const QString &name : directory.entryList(QDir::Files | QDir::System, QDir::NoSort)) {
        // The stamp drops dangling links, which QDir::System lists as well.
        if (pathExtension(name).compare(extension, Qt::CaseInsensitive) == 0
            && FileStamp::of(QUrl::fromLocalFile(directory.filePath(name))))
            names << name;
    }
    std::sort(names.begin(), names.end(), codePointLess);
    QList<QUrl> urls;
    for (const QString &name : std::as_const(names))
        urls << QUrl::fromLocalFile(directory.filePath(name));
    return urls;
}

} // namespace ruvo
