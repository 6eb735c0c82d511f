#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace ruvo {

// A file opened for reading with the checks readFileBytes makes: only a
// regular file opens, opening never blocks, and reading stops with a reason
// of its own once the file turns out larger than maximumFileReadSize().
// Reads go by offset, so several threads may read one file at once.
class FileReader {
public:
    explicit FileReader(const QUrl &url);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the file did not open.
    const QString &error() const { return m_error; }
    // The size when opened: a hint, as the file may change while it is read,
    // and files the kernel makes up as they are read report none at all.
    qint64 sizeHint() const { return m_sizeHint; }

    // Reads [from, to), or from `from` to the end of the file for a negative
    // `to`, handing it to `consume` in blocks of at most `blockSize` bytes;
    // reading stops early when `consume` returns false. Returns the reason
    // reading failed, none otherwise.
    std::optional<QString> readBlocks(qint64 from, qint64 to, qsizetype blockSize,
                                      const std::function<bool(QByteArrayView)> &consume) const;
    // Up to `size` bytes at `offset`, fewer only at the end of the file; -1
    // with errno set on failure.
    qint64 readAt(qint64 offset, char *buffer, qint64 size) const;

private:
    int m_fd = -1;
    qint64 m_sizeHint = 0;
    QString m_error;
};

} // namespace ruvo
