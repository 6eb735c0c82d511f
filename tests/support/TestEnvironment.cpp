/*
 * Gives tests a private environment and small file helpers. Environment variables are changed
 * through guards that remember the earlier value and restore it on destruction, and the temporary
 * home is built from such guards around a temporary folder. The file helpers report failure
 * through their return value, and the last one changes a file's bytes while its size and
 * modification time stay as they were.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace ruvo::test {

namespace {

void setVariable(const QByteArray &name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name.constData(), *value);
    else
        qunsetenv(name.constData());
}

} // namespace

ScopedVariable::ScopedVariable(const char *name, const std::optional<QByteArray> &value)
    : m_name(name)
{
    // Unset and empty are kept apart: m_old stays without a value if the variable was unset, so
    // the destructor unsets it again.
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    setVariable(m_name, value);
}

ScopedVariable::~ScopedVariable()
{
    setVariable(m_name, m_old);
}

// Relies on m_dir being declared before m_home, since the folder must exist before its path is
// used.
TemporaryHome::TemporaryHome()
    : m_home("HOME", QFile::encodeName(m_dir.path()))
{
}

QUrl TemporaryHome::url(const QString &relative) const
{
    return QUrl::fromLocalFile(filePath(relative));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool rewriteKeepingDateAndSize(const QString &path, const QByteArray &bytes, bool inPlace)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0 || before.st_size != bytes.size())
        return false;
    // Inode times come from a coarse clock; wait until it has moved past this file's.
    for (;;) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > before.st_ctim.tv_sec
            || (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec > before.st_ctim.tv_nsec))
            break;
        QThread::msleep(1);
    }
    const QString written = inPlace ? path : path + QStringLiteral(".new");
    if (!writeFile(written, bytes) || (!inPlace && ::rename(QFile::encodeName(written).constData(), name.constData()) != 0))
        return false;
    // The change time cannot be set this way, so it moves on to the time of the rewrite and still
    // gives the change away.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

} // namespace ruvo::test
