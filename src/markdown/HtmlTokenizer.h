#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace ruvo {

// One piece of raw HTML as it appears in Markdown: text, a tag or something
// that is neither shown nor run (a comment, a declaration).
struct HtmlToken {
    enum class Kind { Text, StartTag, EndTag, Comment, Declaration };
    Kind kind = Kind::Text;
    QString source;                     // exactly as written
    QString name;                       // tags: the name in lower case
    QHash<QString, QString> attributes; // names in lower case, values with entities decoded
    bool selfClosing = false;

    bool operator==(const HtmlToken &) const = default;
};

// Splits raw HTML into tokens; never fails: what is not a well-formed tag
// is text. Text keeps its entities; decodeHtmlEntities turns them into characters.
QList<HtmlToken> tokenizeHtml(const QString &html);
QString decodeHtmlEntities(const QString &text);

} // namespace ruvo
