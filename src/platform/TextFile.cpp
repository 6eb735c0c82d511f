#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace ruvo {

TextReadResult readUtf8File(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir())
        return {false, {}, QStringLiteral("The item is a folder, not a file.")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return {false, {}, QStringLiteral("The file doesn’t exist.")};
        return {false, {}, QStringLiteral("%1.").arg(file.errorString())};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, {}, QStringLiteral("%1.").arg(file.errorString())};

    // Keep the BOM as U+FEFF in the text: it is written back unchanged.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {false, {}, QStringLiteral("The file is not valid UTF-8 text.")};
    return {true, text, {}};
}

QString writeUtf8FileAtomically(const QUrl &url, const QString &text)
{
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1.").arg(file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("%1.").arg(reason);
    }
    if (!file.commit())
        return QStringLiteral("%1.").arg(file.errorString());
    return {};
}

} // namespace ruvo
