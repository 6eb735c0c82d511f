#include "markdown/InlineImageBreaks.h"

#include "markdown/MarkdownImageHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace ruvo {

namespace {

bool holdsInlineImage(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().objectType() == MarkdownImageHandler::InlineImage)
            return true;
    }
    return false;
}

// Puts `c` at `position` in place of the character there, in its format.
void replaceCharacter(QTextCursor &cursor, int position, QChar c)
{
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    cursor.insertText(QString(c), format);
}

} // namespace

void InlineImageBreaks::update(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    if (m_document == &document) {
        for (const int position : std::as_const(m_breaks)) {
            if (document.characterAt(position) == QChar::LineSeparator)
                replaceCharacter(cursor, position, u' ');
        }
    }
    cursor.endEditBlock();
    m_document = &document;
    m_breaks.clear();

    QList<int> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!holdsInlineImage(block))
            continue;
        // Laid out as far as this block.
        document.documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        const QString text = block.text();
        for (int i = 1; layout && i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            if (start < 1 || start >= text.size() || text[start - 1] != u' ')
                continue;
            QTextCursor at(block);
            at.setPosition(block.position() + start + 1);
            if (at.charFormat().objectType() == MarkdownImageHandler::InlineImage)
                found.append(block.position() + start - 1);
        }
    }
    cursor.beginEditBlock();
    for (const int position : std::as_const(found))
        replaceCharacter(cursor, position, QChar::LineSeparator);
    cursor.endEditBlock();
    m_breaks = found;
}

} // namespace ruvo
