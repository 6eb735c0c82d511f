#pragma once

#include <QMutex>

namespace ruvo {

// Shared between the main thread and one running scan: set once by the main
// thread when the scan is superseded, read by the scan between steps and
// while a single match runs.
class ScanCancellation {
public:
    void cancel();
    bool isCancelled() const;

private:
    mutable QMutex m_lock;
    bool m_cancelled = false;
};

} // namespace ruvo
