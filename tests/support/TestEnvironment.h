#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace ruvo::test {

// Sets (or, with no value, unsets) an environment variable for its lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const std::optional<QByteArray> &value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// A temporary folder that also serves as HOME, with the XDG folder variables
// unset so that they default below it: nothing a test does reaches the real
// user's configuration or state.
class TemporaryHome {
public:
    TemporaryHome();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    QUrl url(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    ScopedVariable m_home;
    ScopedVariable m_configHome{"XDG_CONFIG_HOME", std::nullopt};
    ScopedVariable m_stateHome{"XDG_STATE_HOME", std::nullopt};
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
