#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QTextDocument;

namespace ruvo {

// Names of the undo steps of one QTextDocument, so the Edit menu can read
// "Undo Shift Right". Qt's undo stack has no names: this keeps the end of every
// step (the document's undo count once that step is done) beside a name, and
// reads the current one by the document's undo count. Steps nobody named, such
// as typing, have an empty name.
class UndoActionNames : public QObject {
    Q_OBJECT
public:
    explicit UndoActionNames(QTextDocument *document, QObject *parent = nullptr);

    // The next undo step the document completes takes this name.
    void nameNextStep(const QString &name) { m_pendingName = name; }
    void clearPendingName() { m_pendingName.clear(); }

    QString undoName() const;
    QString redoName() const;

private:
    struct Step {
        int end;
        QString name;
    };

    void stepAdded();
    void undoCountMoved();
    void historyMayBeEmpty();

    QPointer<QTextDocument> m_document;
    std::vector<Step> m_steps; // ordered by end
    int m_undoCount = 0;       // the document's undo count as last seen
    QString m_pendingName;
};

} // namespace ruvo
