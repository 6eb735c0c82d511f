#pragma once

#include <QString>

class QTextDocument;

namespace ruvo {

// A QTextDocument separates its blocks with U+2029 where the file has line
// feeds. Positions are the same either way.

// `text` as the file holds it: every U+2029 a line feed.
QString withLineFeeds(QString text);

// The whole document as the file holds it. Unlike toPlainText(), no-break
// spaces and line separators are kept.
QString documentText(const QTextDocument &document);

} // namespace ruvo
