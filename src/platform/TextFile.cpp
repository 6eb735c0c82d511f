#include "platform/TextFile.h"

#include "platform/MessageText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace ruvo {

FileReadResult readFileBytes(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir())
        return {false, {}, QStringLiteral("The item is a folder, not a file.")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return {false, {}, QStringLiteral("The file doesn’t exist.")};
        return {false, {}, sentence(file.errorString())};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, {}, sentence(file.errorString())};
    return {true, std::move(bytes), {}};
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
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        return sentence(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return sentence(reason);
    }
    if (!file.commit())
        return sentence(file.errorString());
    return {};
}

} // namespace ruvo
