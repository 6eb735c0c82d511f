#include "config/RuvoConfig.h"

#include <QDir>

namespace ruvo {

RuvoConfig defaultConfig()
{
    return RuvoConfig{};
}

QString configDirectory()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config/ruvo"));
}

QUrl configURL()
{
    return QUrl::fromLocalFile(QDir(configDirectory()).filePath(configFileLabel));
}

} // namespace ruvo
