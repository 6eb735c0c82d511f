#pragma once

class QThreadPool;

namespace ruvo {

// The one serial queue on which every editor's scans run, one at a time in
// submission order. Created on first use; call it first from the main thread,
// which it then belongs to, so results can be posted back through it.
QThreadPool *highlightQueue();

} // namespace ruvo
