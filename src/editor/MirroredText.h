#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace ruvo {

// The document's text exactly as its file holds it, kept in step with the
// text view's edits. The view cannot hold every line break: QTextDocument
// turns "\r\n", a lone "\r", "\n" and U+2029 alike into one block separator,
// so reading the view back would rewrite a file's line endings. This keeps
// the breaks of the lines the user did not touch, writes a newly typed break
// the way the text's first break is written, and maps positions between the
// text and the view (they differ by one for every "\r\n" before them).
//
// Edits are applied in place: a large document is not copied per keystroke
// while the previous version is still held elsewhere (see text()).
class MirroredText {
public:
    // Starts over with the text the view has just been filled with.
    void reset(const QString &text);

    // Whoever keeps this value (the document does) should let go of the one
    // before: the buffer it frees is reused for the next edit.
    const QString &text() const { return m_text; }
    // The length of the text as the view holds it.
    qsizetype viewLength() const { return m_text.size() - qsizetype(m_hiddenCRs.size()); }
    // What a line break typed into the view is written as.
    QStringView newLineBreak() const { return m_newLineBreak; }

    // Positions are clamped to the text; a text position between "\r" and "\n"
    // maps to the view's separator.
    qsizetype toViewPosition(qsizetype textPosition) const;
    qsizetype toTextPosition(qsizetype viewPosition) const;

    // The view replaced its units [position, position + removed) by `added`
    // (as the view holds it: block separators as U+2029). A range wider than
    // the real change is fine: what is equal at either end is left alone.
    // Returns whether the text changed.
    bool applyViewEdit(qsizetype position, qsizetype removed, QStringView added);
    // Brings the text in line with the whole text of the view, for when the
    // view's reports cannot be trusted.
    bool syncWithView(QStringView viewText) { return applyViewEdit(0, viewLength(), viewText); }

private:
    struct Replacement {
        qsizetype position;
        qsizetype length;
        QString text;
    };

    void replace(qsizetype position, qsizetype length, const QString &text);
    void keepBreaksApart(qsizetype position);
    void prepareInPlaceEdit();

    QString m_text;
    // Text positions of the "\r" of every "\r\n", ascending: the units the view lacks.
    std::vector<qsizetype> m_hiddenCRs;
    QString m_newLineBreak = QStringLiteral("\n");

    // The version of the text before the latest edits and those edits: once
    // no one else holds it, replaying them makes it the current text again
    // without allocating a new copy.
    QString m_previous;
    QList<Replacement> m_sincePrevious;
};

} // namespace ruvo
