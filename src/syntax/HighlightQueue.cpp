#include "syntax/HighlightQueue.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace ruvo {

namespace {

struct SerialPool : QThreadPool {
    SerialPool()
    {
        setObjectName(QStringLiteral("org.tevald.ruvo.highlight"));
        setMaxThreadCount(1);
        // Its first user may be a background thread; results must still
        // reach the main thread, where the highlighters live.
        if (QCoreApplication *app = QCoreApplication::instance())
            moveToThread(app->thread());
    }
};

Q_GLOBAL_STATIC(SerialPool, sharedQueue)

} // namespace

QThreadPool *highlightQueue()
{
    return sharedQueue();
}

} // namespace ruvo
