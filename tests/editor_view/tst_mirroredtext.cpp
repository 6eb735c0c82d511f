/*
 * Checks that a text keeping its own line breaks stays in step with a QTextDocument, which counts
 * each break as one character. The data-driven tests compare positions and edited texts with fixed
 * results. MirroredDocument carries the edit path: replace() changes the document through a
 * cursor, contentsChange hands the changed span to the mirror, and readsBackAsView() compares the
 * two. After its reset the mirror learns only of reported changes, so both sides have to begin
 * with the same text.
 */
#include "editor/MirroredText.h"

#include <QPlainTextDocumentLayout>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace ruvo;

namespace {

// toRawText() gives paragraph breaks as U+2029, turned into \n here. Line separators and no-break
// spaces stay, where toPlainText() would replace them.
QString viewForm(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// A document kept mirrored the way the editor keeps it.
struct MirroredDocument {
    QTextDocument document;
    MirroredText mirror;

    explicit MirroredDocument(const QString &text)
    {
        // As in the text view; without a layout the document reports no changes.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setPlainText(text);
        mirror.reset(text);
        // Connected only after both sides have the text, so the first load is not applied a second
        // time. The slot runs during the document change, before the call that made it returns.
        QObject::connect(&document, &QTextDocument::contentsChange, &document, [this](int position, int removed, int added) {
            // characterCount() includes the separator that closes the last paragraph, so "ab"
            // counts 3 and has length 2.
            const int length = document.characterCount() - 1;
            QTextCursor span(&document);
            span.setPosition(std::clamp(position, 0, length));
            // Qt can count that closing separator in `added`, so the end is held to the length.
            // The lower bound keeps the end from falling before the start.
            span.setPosition(std::clamp(position + added, span.position(), length), QTextCursor::KeepAnchor);
            // selectedText() gives breaks as U+2029, not \n, so the mirror has to accept that
            // form.
            mirror.applyViewEdit(position, removed, span.selectedText());
        });
    }

    // Both numbers count view characters: in "ab\r\ncd", position 2 with one removed selects the
    // whole CRLF.
    void replace(int position, int removed, const QString &inserted)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
    }

    // The text must read back into exactly the view's lines and characters.
    bool readsBackAsView() const
    {
        // setPlainText() reads \r\n, \r and \n each as one paragraph break. A CR that came to
        // stand before an LF by accident would read back as one break instead of two, and the raw
        // texts would differ.
        QTextDocument reread;
        reread.setPlainText(mirror.text());
        return reread.toRawText() == document.toRawText()
               && mirror.viewLength() == document.characterCount() - 1;
    }
};

} // namespace

class MirroredTextTest : public QObject {
    Q_OBJECT

private slots:
    void positions_data();
    void positions();
    void newLineBreakFollowsFirstBreak_data();
    void newLineBreakFollowsFirstBreak();
    void edits_data();
    void edits();
    void widerReportedRangeKeepsBreaks();
    void randomEditsKeepTextAndViewInStep_data();
    void randomEditsKeepTextAndViewInStep();
    void publishedVersionsStayIntact();
};

void MirroredTextTest::positions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("textPosition");
    QTest::addColumn<int>("viewPosition");
    QTest::addColumn<int>("backToText");

    const QString mixed = QStringLiteral("a\r\nb\rc\nd\r\n");
    QTest::newRow("before any break") << mixed << 1 << 1 << 1;
    // The inside of a CRLF has no view position of its own: text position 2 maps to 1, before the
    // break, and comes back as 1, not 2.
    QTest::newRow("between CR and LF") << mixed << 2 << 1 << 1;
    QTest::newRow("after CRLF") << mixed << 3 << 2 << 3;
    QTest::newRow("after lone CR") << mixed << 5 << 4 << 5;
    QTest::newRow("after LF") << mixed << 7 << 6 << 7;
    QTest::newRow("end") << mixed << 10 << 8 << 10;
    // The text has 10 characters with two CRLFs, so the view has 8. Position 99 is held to 8,
    // which maps back to 10.
    QTest::newRow("past the end clamps") << mixed << 99 << 8 << 10;
    QTest::newRow("no CR at all") << QStringLiteral("ab\ncd") << 4 << 4 << 4;
}

void MirroredTextTest::positions()
{
    QFETCH(QString, text);
    QFETCH(int, textPosition);
    QFETCH(int, viewPosition);
    QFETCH(int, backToText);

    MirroredText mirror;
    mirror.reset(text);
    QCOMPARE(mirror.toViewPosition(textPosition), viewPosition);
    QCOMPARE(mirror.toTextPosition(viewPosition), backToText);
}

void MirroredTextTest::newLineBreakFollowsFirstBreak_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineBreak");
    QTest::newRow("no break") << "abc" << "\n";
    QTest::newRow("CRLF first") << "a\r\nb\nc" << "\r\n";
    QTest::newRow("lone CR first") << "a\rb\r\n" << "\r";
    QTest::newRow("LF first") << "a\nb\r\n" << "\n";
    // U+2029 counts as the first break, so the CRLF after it does not decide and a new break is
    // \n.
    QTest::newRow("paragraph separator first") << "a\u2029b\r\n" << "\n";
}

void MirroredTextTest::newLineBreakFollowsFirstBreak()
{
    QFETCH(QString, text);
    QFETCH(QString, lineBreak);
    MirroredText mirror;
    mirror.reset(text);
    QCOMPARE(mirror.newLineBreak().toString(), lineBreak);
}

void MirroredTextTest::edits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position"); // in the view
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typing in CRLF text") << "ab\r\ncd\r\n" << 1 << 0 << "x" << "axb\r\ncd\r\n";
    QTest::newRow("Return in CRLF text") << "ab\r\ncd\r\n" << 2 << 0 << "\n" << "ab\r\n\r\ncd\r\n";
    QTest::newRow("joining CRLF lines") << "ab\r\ncd\r\n" << 2 << 1 << "" << "abcd\r\n";
    QTest::newRow("pasting lines into CRLF text") << "ab\r\n" << 0 << 0 << "1\n2\n" << "1\r\n2\r\nab\r\n";
    QTest::newRow("Return in LF text") << "ab\ncd" << 1 << 0 << "\n" << "a\nb\ncd";
    QTest::newRow("Return in lone-CR text") << "a\rb" << 1 << 0 << "\n" << "a\r\rb";
    QTest::newRow("mixed breaks beside an edit stay") << "a\r\nb\nc\rd" << 4 << 0 << "x" << "a\r\nb\nxc\rd";
    // The three view characters removed, "a", the break and "b", are four in the text.
    QTest::newRow("replacing across breaks") << "a\r\nb\nc" << 0 << 3 << "z" << "z\nc";
    QTest::newRow("no-break space and line separator stay") << "a\u00a0b\u2028c\r\n" << 3 << 0 << "x"
                                                          << "a\u00a0bx\u2028c\r\n";
    QTest::newRow("paragraph separator in the text stays") << "a\u2029b" << 3 << 0 << "!" << "a\u2029b!";
    // A lone CR must not fuse with a following LF into one break.
    QTest::newRow("LF typed after a lone CR") << "x\ny\rz" << 4 << 1 << "\n" << "x\ny\r\n\n";
    // Removing "b" leaves \r right before \n, which would read as one break. The expected text has
    // a CRLF and then an LF, so the view keeps its two breaks.
    QTest::newRow("deleting between lone CR and LF") << "a\rb\nc" << 2 << 1 << "" << "a\r\n\nc";
    QTest::newRow("select all and type") << "a\r\nb\r\n" << 0 << 4 << "q" << "q";
}

void MirroredTextTest::edits()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);

    MirroredDocument doc(text);
    doc.replace(position, removed, inserted);
    QCOMPARE(doc.mirror.text(), expected);
    QVERIFY(doc.readsBackAsView());
}

void MirroredTextTest::widerReportedRangeKeepsBreaks()
{
    // A change reported over more than what changed (as Qt does after
    // markContentsDirty) must not rewrite the breaks it covers.
    MirroredText mirror;
    // In the view this is 3 + 1 + 3 + 1 + 5 + 1 = 14 characters, the whole range reported below,
    // although only an "o" becomes "0".
    mirror.reset(QStringLiteral("one\r\ntwo\nthree\r"));
    QVERIFY(mirror.applyViewEdit(0, 14, u"one\u2029tw0\u2029three\u2029"));
    QCOMPARE(mirror.text(), QStringLiteral("one\r\ntw0\nthree\r"));
    // The same report again changes nothing, and the return value says so.
    QVERIFY(!mirror.applyViewEdit(0, 14, u"one\u2029tw0\u2029three\u2029"));
}

void MirroredTextTest::randomEditsKeepTextAndViewInStep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("uniformCRLF");
    QTest::newRow("CRLF") << "fn main() {\r\n    let x = 1;\r\n}\r\n\r\nend" << true;
    QTest::newRow("mixed breaks") << "a\r\nb\nc\rd\u2029e\r\r\nf\n\r" << false;
    QTest::newRow("no breaks") << "abcdef" << false;
}

void MirroredTextTest::randomEditsKeepTextAndViewInStep()
{
    QFETCH(QString, text);
    QFETCH(bool, uniformCRLF);

    MirroredDocument doc(text);
    // The fixed seed gives the same steps in each run, so a failing step can be reached again.
    QRandomGenerator random(20261216);
    const QStringList snippets{"x", "\n", "ab\ncd", "\n\n", "\u00a0", "é", ""};
    for (int step = 0; step < 400; ++step) {
        const int length = doc.document.characterCount() - 1;
        const int choice = random.bounded(10);
        if (choice == 0) {
            doc.document.undo();
        } else if (choice == 1) {
            doc.document.redo();
        } else {
            const int position = random.bounded(length + 1);
            // bounded() excludes its limit. Up to three characters are removed, and at the end of
            // the text bounded(1) gives 0, so the selection cannot run past the end.
            const int removed = random.bounded(std::min(3, length - position) + 1);
            doc.replace(position, removed, snippets[random.bounded(snippets.size())]);
        }
        QVERIFY2(doc.readsBackAsView(), qPrintable(QStringLiteral("after step %1").arg(step)));
        // With CRLF throughout, the whole text follows from the view. In a mixed text the view
        // does not tell one kind of break from another, so only reading back is checked.
        if (uniformCRLF) {
            QString expected = viewForm(doc.document.toRawText());
            expected.replace(u'\n', QStringLiteral("\r\n"));
            QCOMPARE(doc.mirror.text(), expected);
        }
    }
}

void MirroredTextTest::publishedVersionsStayIntact()
{
    // Each edit is made on the buffer of an older version once nobody holds
    // it: every version handed out must keep its own text all the same.
    MirroredText mirror;
    QString expected = QStringLiteral("line\r\n").repeated(50);
    mirror.reset(expected);
    QList<QString> published{mirror.text()};
    QList<QString> expectedVersions{expected};
    for (int step = 0; step < 6; ++step) {
        const QString typed = QString::number(step);
        // The digits go in before the first break, where view and text positions agree: "0line",
        // then "01line" and so on.
        mirror.applyViewEdit(step, 0, typed);
        expected.insert(step, typed);
        QCOMPARE(mirror.text(), expected);
        published.append(mirror.text());
        expectedVersions.append(expected);
        // A version goes at steps 0, 2 and 4, so of the seven handed out the last four remain.
        if (step % 2 == 0) { // let go of the oldest
            published.removeFirst();
            expectedVersions.removeFirst();
        }
    }
    // Compared again at the end, so that a later edit writing into an older version's buffer
    // shows.
    QCOMPARE(published, expectedVersions);
}

QTEST_MAIN(MirroredTextTest)
#include "tst_mirroredtext.moc"
