#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ruvo {

// Every file error carries the reason in the same words: one sentence, from
// the file system, or one of the few of ruvo's own below.

struct FileReadResult {
    bool ok = false;
    QByteArray bytes;
    QString error; // the reason, when !ok
};

// The whole file's bytes. A folder or a missing file fails with a reason of
// its own, any other failure with the file system's.
FileReadResult readFileBytes(const QUrl &url);

struct TextReadResult {
    bool ok = false;
    QString text;
    QString error; // the reason, when !ok
};

// The whole file as strict UTF-8: a byte sequence that is not UTF-8 fails,
// it never becomes replacement characters. A leading byte order mark is kept
// in the text so that writing it back reproduces the file.
TextReadResult readUtf8File(const QUrl &url);

// Writes the text as UTF-8 through a temporary file that replaces the target,
// so a failure leaves the old file as it was. Returns an empty string on
// success, else the reason.
QString writeUtf8FileAtomically(const QUrl &url, const QString &text);
// The same for any bytes.
QString writeFileAtomically(const QUrl &url, const QByteArray &bytes);

} // namespace ruvo
