#pragma once

#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>

class QTextDocument;

namespace ruvo {

// The check box of a task list item, drawn as a box (with a tick when the
// task is done) in the height of the text around it.
class TaskBox : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    enum { ObjectType = QTextFormat::UserObject + 3 };
    enum Property { Checked = QTextFormat::UserProperty + 5 };

    // The format of one box, to be inserted as an object replacement character.
    static QTextCharFormat format(const QTextCharFormat &around, bool checked);
    // Attaches the drawing of boxes to the document's layout.
    static void install(QTextDocument *document, bool dark);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

private:
    TaskBox(bool dark, QObject *parent) : QObject(parent), m_dark(dark) {}

    bool m_dark;
};

} // namespace ruvo
