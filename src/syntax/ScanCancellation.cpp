/*
 * Guards one flag with a mutex, so setting and reading may overlap between threads.
 */
#include "syntax/ScanCancellation.h"

namespace ruvo {

void ScanCancellation::cancel()
{
    QMutexLocker locker(&m_lock);
    m_cancelled = true;
}

bool ScanCancellation::isCancelled() const
{
    QMutexLocker locker(&m_lock);
    return m_cancelled;
}

} // namespace ruvo
