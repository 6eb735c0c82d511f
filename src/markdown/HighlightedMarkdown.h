#pragma once

#include <QString>

namespace ruvo {

// While the find bar is shown the preview renders this instead of the text:
// every case-insensitive, literal occurrence of search wrapped in "**", in
// its own case. An empty search leaves the text alone.
QString highlightedMarkdown(const QString &markdown, const QString &search);

} // namespace ruvo
