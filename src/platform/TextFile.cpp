#include "platform/TextFile.h"

#include "platform/FileReader.h"
#include "platform/SafeWrite.h"

#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {

FileReadResult readFileBytes(const QUrl &url)
{
    const FileReader file(url);
    if (!file.isOpen())
        return {false, {}, file.error()};
    QByteArray bytes;
    bytes.reserve(file.sizeHint() + 1);
    const std::optional<QString> failure = file.readBlocks(0, -1, 1 << 20, [&bytes](QByteArrayView block) {
        bytes.append(block);
        return true;
    });
    if (failure)
        return {false, {}, *failure};
    return {true, std::move(bytes), {}};
}

std::optional<QString> notRegularFileReason(unsigned mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return QStringLiteral("The item is a folder, not a file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("The item is a device, not a regular file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("The item is a named pipe, not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("The item is a socket, not a regular file.");
    return QStringLiteral("The item is not a regular file.");
}

qint64 maximumFileReadSize()
{
    // A text is held as its bytes, then as UTF-16 at twice that, and the
    // editor's layout takes several times more again: a sixteenth of the
    // memory leaves room for all of it.
    static const qint64 limit = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        const qint64 fallback = qint64(1) << 30;
        return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 16 : fallback;
    }();
    return limit;
}

TextReadResult readUtf8File(const QUrl &url)
{
    const FileReadResult file = readFileBytes(url);
    if (!file.ok)
        return {false, {}, file.error};
    // Keep the BOM as U+FEFF in the text: it is written back unchanged.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(file.bytes);
    if (decoder.hasError())
        return {false, {}, QStringLiteral("The file is not valid UTF-8 text.")};
    return {true, text, {}};
}

QString writeUtf8FileAtomically(const QUrl &url, const QString &text)
{
    return writeFileAtomically(url, text.toUtf8());
}

QString writeFileAtomically(const QUrl &url, const QByteArray &bytes)
{
    return writeFileSafely(url.toLocalFile(), bytes).value_or(QString());
}

} // namespace ruvo
