/*
 * Gathers every compiled-in ruvo-*.png into one QIcon; if none matches, the icon is null.
 */
#include "platform/ApplicationIcon.h"

#include <QDir>

namespace ruvo {

QIcon applicationIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/application-icon"), QStringLiteral("ruvo-*.png"));
    for (const QString &name : sizes.entryList())
        icon.addFile(sizes.filePath(name));
    return icon;
}

} // namespace ruvo
