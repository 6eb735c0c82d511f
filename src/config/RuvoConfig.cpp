/*
 * Supplies the default settings and the location of ruvo-config.json, whose URL is built from
 * configDirectory so that both follow the same platform rule.
 */
#include "config/RuvoConfig.h"

#include "platform/UserFolders.h"

#include <QDir>

namespace ruvo {

RuvoConfig defaultConfig()
{
    return RuvoConfig{};
}

QString configDirectory()
{
#ifdef Q_OS_MACOS
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config/ruvo"));
#else
    return QDir(xdgConfigHome()).filePath(QStringLiteral("ruvo"));
#endif
}

QUrl configURL()
{
    return QUrl::fromLocalFile(QDir(configDirectory()).filePath(configFileLabel));
}

} // namespace ruvo
