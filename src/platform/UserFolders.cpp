/*
 * Resolves the XDG base folders from the environment on each call and points QSettings at the
 * state folder.
 */
#include "platform/UserFolders.h"

#include <QDir>
#include <QSettings>

namespace ruvo {

namespace {

QString baseFolder(const char *variable, const QString &defaultBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir(QDir::homePath()).filePath(defaultBelowHome);
}

} // namespace

QString xdgConfigHome()
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString xdgStateHome()
{
    return baseFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

void keepSettingsInStateHome()
{
#ifndef Q_OS_MACOS
    // Call this before creating any QSettings that should use it: setPath does not affect objects
    // that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, xdgStateHome());
#endif
}

} // namespace ruvo
