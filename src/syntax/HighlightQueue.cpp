#include "syntax/HighlightQueue.h"

#include <QThreadPool>

namespace ruvo {

namespace {

struct SerialPool : QThreadPool {
    SerialPool()
    {
        setObjectName(QStringLiteral("org.tevald.ruvo.highlight"));
        setMaxThreadCount(1);
    }
};

Q_GLOBAL_STATIC(SerialPool, sharedQueue)

} // namespace

QThreadPool *highlightQueue()
{
    return sharedQueue();
}

} // namespace ruvo
