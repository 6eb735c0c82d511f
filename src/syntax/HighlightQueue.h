#pragma once

class QThreadPool;

namespace ruvo {

// The one serial queue on which every editor's scans run, one at a time in
// submission order. Created on first use, from whichever thread, and always
// owned by the application's main thread: results posted back through it
// (QMetaObject::invokeMethod on the queue) run on the main thread.
QThreadPool *highlightQueue();

} // namespace ruvo
