#include "platform/MessageText.h"

namespace ruvo {

QString quoted(QStringView text)
{
    return u'“' + text.toString() + u'”';
}

QString sentence(const QString &reason)
{
    return reason.endsWith(u'.') ? reason : reason + u'.';
}

} // namespace ruvo
