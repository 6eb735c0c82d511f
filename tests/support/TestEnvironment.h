#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace ruvo::test {

// A temporary folder that also serves as HOME, so nothing a test does reaches
// the real user's configuration.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    QUrl url(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// Writes bytes to a file, creating missing folders; fails the test when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// How another program can hide a change from a date-and-size check: new
// bytes of the same length, then the old modification time set back
// (cp -p, rsync -t, touch -r). In place keeps the inode; otherwise a new file
// is renamed over the old one. Waits for the file system's clock to tick
// first, so the change is one a later look can tell apart.
bool rewriteKeepingDateAndSize(const QString &path, const QByteArray &bytes, bool inPlace);

} // namespace ruvo::test
