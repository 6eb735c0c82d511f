#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace ruvo {

// Every file error carries the reason in the same words: one sentence, from
// the file system, or one of the few of ruvo's own below.

struct FileReadResult {
    bool ok = false;
    QByteArray bytes;
    QString error; // the reason, when !ok
};

// The whole file's bytes. Only regular files are read, and opening one
// never blocks. A missing file, a folder, a device, a pipe, a socket and a
// file larger than maximumFileReadSize() fail with a reason of their own,
// any other failure with the file system's.
FileReadResult readFileBytes(const QUrl &url);

// Why an item of this st_mode is not read or written as a file; none for a
// regular file.
std::optional<QString> notRegularFileReason(unsigned mode);

// The largest file read whole, in bytes: what this computer's memory can
// hold with the text, its decoded form and the editor's layout.
qint64 maximumFileReadSize();

struct TextReadResult {
    bool ok = false;
    QString text;
    QString error; // the reason, when !ok
};

// The whole file as strict UTF-8: a byte sequence that is not UTF-8 fails,
// it never becomes replacement characters. A leading byte order mark is kept
// in the text so that writing it back reproduces the file.
TextReadResult readUtf8File(const QUrl &url);

// Writes the text as UTF-8 with writeFileSafely: after a crash the old or the
// new text is whole, a failure leaves the old file as it was, and the file
// keeps its owner, permissions, attributes and links. Returns an empty
// string on success, else the reason.
QString writeUtf8FileAtomically(const QUrl &url, const QString &text);
// The same for any bytes.
QString writeFileAtomically(const QUrl &url, const QByteArray &bytes);

} // namespace ruvo
