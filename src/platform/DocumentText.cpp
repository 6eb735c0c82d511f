/*
 * Swaps one separator for one line feed, so length and positions stay the same.
 */
#include "platform/DocumentText.h"

#include <QTextDocument>

namespace ruvo {

QString withLineFeeds(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QString documentText(const QTextDocument &document)
{
    return withLineFeeds(document.toRawText());
}

} // namespace ruvo
