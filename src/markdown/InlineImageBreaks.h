#pragma once

#include <QList>

class QTextDocument;

namespace ruvo {

// Qt gives a line the height of an inline picture that did not fit on it and
// moved on to the next line, so a picture wider than the rest of its line
// would leave a blank band above and below the words before it. Where the
// layout moved a picture to a new line, the space before it becomes a line
// break, as a browser breaks the line there. The text keeps its length, so
// document positions stay valid.
class InlineImageBreaks {
public:
    // Takes back the breaks made before, then breaks again where the
    // document's current layout (its width, its pictures' sizes) needs it.
    void update(QTextDocument &document);

private:
    QTextDocument *m_document = nullptr;
    QList<int> m_breaks; // positions whose space is now a line break
};

} // namespace ruvo
