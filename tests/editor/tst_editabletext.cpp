// The editable text without a view: edits, the selection they leave, undo
// steps and their names, the line breaks typed, and the revision and changes
// that whatever keeps positions in the text follows.
#include "editor/EditableText.h"
#include "editor/FollowingRanges.h"

#include <QTest>

using namespace ruvo;

namespace {

enum class Edit { Type, Tab, Return, DeleteSelection, ShiftRight, ShiftLeft };

EditableText textOf(const QString &text, qsizetype start = 0, qsizetype length = 0)
{
    EditableText editable;
    editable.reset(TextStorage(text));
    editable.setSelection(start, start + length);
    return editable;
}

bool perform(EditableText &text, Edit edit, const QString &typed = {})
{
    switch (edit) {
    case Edit::Type: return text.insertText(typed);
    case Edit::Tab: return text.insertTab();
    case Edit::Return: return text.insertNewline();
    case Edit::DeleteSelection: return text.deleteSelection();
    case Edit::ShiftRight: return text.shiftRight();
    case Edit::ShiftLeft: return text.shiftLeft();
    }
    return false;
}

QString string(const EditableText &text)
{
    return text.storage().toString();
}

// A range as the display colours keep one.
struct Span {
    qsizetype start;
    qsizetype end;
    friend bool operator==(const Span &, const Span &) = default;
};
using Spans = std::vector<Span>;

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Spans)

class TestEditableText : public QObject {
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
    void typedBreaksKeepTheFilesBreaks_data();
    void typedBreaksKeepTheFilesBreaks();
    void lineCommandsAreNamedSteps_data();
    void lineCommandsAreNamedSteps();
    void shiftIsItsOwnUndoStepBetweenTyping_data();
    void shiftIsItsOwnUndoStepBetweenTyping();
    void typingIsOneUndoStepUntilTheCaretMoves();
    void readOnlyRefusesEdits();
    void resetStartsNewHistory();
    void drops_data();
    void drops();
    void deletingALargeSelectionSharesItsText();
    void everyChangeRaisesTheRevision();
    void rangesFollowEdits_data();
    void rangesFollowEdits();
    void rangesOfAnotherRevisionStay();
};

void TestEditableText::edits_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("spaces"); // Tab inserts spaces
    QTest::addColumn<bool>("autoIndent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    // Tab: a fixed count of spaces or one tab, over the selection
    QTest::newRow("tab: four spaces even at column 2") << Edit::Tab << true << false << "ab" << 2 << 0 << "ab    " << 6;
    QTest::newRow("tab: spaces replace the selection") << Edit::Tab << true << false << "abcd" << 1 << 2 << "a    d" << 5;
    QTest::newRow("tab: tab character") << Edit::Tab << false << false << "ab" << 1 << 0 << "a\tb" << 2;
    // Return: the indentation left of the caret, of the selection's first line
    QTest::newRow("return copies tab and spaces") << Edit::Return << false << true << "\t  word" << 7 << 0
                                                  << "\t  word\n\t  " << 11;
    QTest::newRow("return copies only what is left of the caret") << Edit::Return << false << true << "\t  word" << 1
                                                                  << 0 << "\t\n\t  word" << 3;
    QTest::newRow("return after a final LF") << Edit::Return << false << true << "  a\n" << 4 << 0 << "  a\n\n" << 5;
    QTest::newRow("return over a selection, indent of its first line")
        << Edit::Return << false << true << "  ab\n    cd" << 3 << 6 << "  a\n  cd" << 6;
    QTest::newRow("return: indent of a later line") << Edit::Return << false << true << "x\n    y" << 7 << 0
                                                    << "x\n    y\n    " << 12;
    QTest::newRow("return without auto-indent") << Edit::Return << false << false << "  a" << 3 << 0 << "  a\n" << 4;
    QTest::newRow("delete the selection") << Edit::DeleteSelection << false << false << "abcd" << 1 << 2 << "ad" << 1;
}

// Each edit, and its undo and redo.
void TestEditableText::edits()
{
    QFETCH(Edit, edit);
    QFETCH(bool, spaces);
    QFETCH(bool, autoIndent);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QFETCH(int, caret);

    EditableText editable = textOf(text, start, length);
    editable.setTabInsertsSpaces(spaces);
    editable.setAutoIndent(autoIndent);
    QVERIFY(perform(editable, edit));
    QCOMPARE(string(editable), expected);
    QCOMPARE(editable.selection(), (TextSelection{caret, caret}));

    QVERIFY(editable.undo());
    QCOMPARE(string(editable), text);
    QCOMPARE(editable.selection(), (TextSelection{start, start + length}));
    QVERIFY(editable.redo());
    QCOMPARE(string(editable), expected);
}

void TestEditableText::typedBreaksKeepTheFilesBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed"); // empty: the selection is deleted
    QTest::addColumn<QString>("expected");

    QTest::newRow("typing in CRLF text") << "ab\r\ncd\r\n" << 1 << 0 << "x" << "axb\r\ncd\r\n";
    QTest::newRow("Return in CRLF text") << "ab\r\ncd\r\n" << 2 << 0 << "\n" << "ab\r\n\r\ncd\r\n";
    QTest::newRow("joining CRLF lines") << "ab\r\ncd\r\n" << 2 << 2 << "" << "abcd\r\n";
    QTest::newRow("pasting lines into CRLF text") << "ab\r\n" << 0 << 0 << "1\n2\r\n" << "1\r\n2\r\nab\r\n";
    QTest::newRow("Return in LF text") << "ab\ncd" << 1 << 0 << "\n" << "a\nb\ncd";
    QTest::newRow("Return in lone-CR text") << "a\rb" << 1 << 0 << "\n" << "a\r\rb";
    QTest::newRow("paragraph separator first: LF") << "a\u2029b\r\n" << 1 << 0 << "\n" << "a\n\u2029b\r\n";
    QTest::newRow("mixed breaks beside an edit stay") << "a\r\nb\nc\rd" << 5 << 0 << "x" << "a\r\nb\nxc\rd";
    QTest::newRow("no-break space and line separator stay") << "a\u00a0b\u2028c" << 3 << 0 << "x"
                                                             << "a\u00a0bx\u2028c";
    // a lone CR meeting an LF would merge two lines into one CRLF
    QTest::newRow("LF typed after a lone CR") << "x\ny\rz" << 4 << 1 << "\n" << "x\ny\r\n\n";
    QTest::newRow("deleting between lone CR and LF") << "a\rb\nc" << 2 << 1 << "" << "a\r\n\nc";
    QTest::newRow("select all and type") << "a\r\nb\r\n" << 0 << 6 << "q" << "q";
}

void TestEditableText::typedBreaksKeepTheFilesBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    EditableText editable = textOf(text, start, length);
    QVERIFY(typed.isEmpty() ? editable.deleteSelection() : editable.insertText(typed));
    QCOMPARE(string(editable), expected);
    QCOMPARE(editable.storage().lineCount(), TextStorage(expected).lineCount());
    editable.undo();
    QCOMPARE(string(editable), text);
}

void TestEditableText::lineCommandsAreNamedSteps_data()
{
    QTest::addColumn<Edit>("command");
    QTest::addColumn<bool>("spaces");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected"); // the text before when nothing changes
    QTest::addColumn<QString>("selected");

    QTest::newRow("right by a tab, middle lines")
        << Edit::ShiftRight << false << "x\n  a\n  b\ny" << 4 << 4 << "x\n\t  a\n\t  b\ny" << "\t  a\n\t  b\n";
    QTest::newRow("right by spaces") << Edit::ShiftRight << true << "a\nb" << 0 << 3 << "    a\n    b"
                                     << "    a\n    b";
    QTest::newRow("left, tab and spaces") << Edit::ShiftLeft << false << "\ta\n      b" << 0 << 9 << "a\n  b"
                                          << "a\n  b";
    QTest::newRow("right over blank lines only") << Edit::ShiftRight << false << "  \n\nword" << 0 << 3
                                                 << "  \n\nword" << "  \n";
    QTest::newRow("left on a line without indentation") << Edit::ShiftLeft << false << "  \n\nword" << 4 << 4
                                                        << "  \n\nword" << "word";
}

void TestEditableText::lineCommandsAreNamedSteps()
{
    QFETCH(Edit, command);
    QFETCH(bool, spaces);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QFETCH(QString, selected);
    const QString name = command == Edit::ShiftRight ? QStringLiteral("Shift Right") : QStringLiteral("Shift Left");

    EditableText editable = textOf(text, start, length);
    editable.setTabInsertsSpaces(spaces);
    const bool changes = expected != text;
    QCOMPARE(perform(editable, command), changes);
    QCOMPARE(string(editable), expected);
    QCOMPARE(editable.selectedText(), selected);
    if (!changes) {
        // nothing changed, nothing to take back
        QVERIFY(!editable.canUndo());
        return;
    }
    QCOMPARE(editable.undoName(), name);
    QCOMPARE(editable.redoName(), QString());
    editable.undo();
    QCOMPARE(string(editable), text);
    QCOMPARE(editable.undoName(), QString());
    QCOMPARE(editable.redoName(), name);
    editable.redo();
    QCOMPARE(string(editable), expected);
    QCOMPARE(editable.undoName(), name);
}

void TestEditableText::shiftIsItsOwnUndoStepBetweenTyping_data()
{
    QTest::addColumn<Edit>("command");
    QTest::addColumn<QString>("text"); // before "z" is typed at its end
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shifted");

    QTest::newRow("all lines") << Edit::ShiftRight << "a\nb" << 0 << 4 << "\ta\n\tbz";
    // the command's last insertion ends where the caret goes next
    QTest::newRow("last line without final LF") << Edit::ShiftRight << "a\nb" << 2 << 0 << "a\n\tbz";
    QTest::newRow("one-line document") << Edit::ShiftRight << "ab" << 0 << 0 << "\tabz";
    QTest::newRow("left, last line without final LF") << Edit::ShiftLeft << "a\n\tb" << 3 << 0 << "a\nbz";
}

void TestEditableText::shiftIsItsOwnUndoStepBetweenTyping()
{
    QFETCH(Edit, command);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, shifted);
    const QString name = command == Edit::ShiftRight ? QStringLiteral("Shift Right") : QStringLiteral("Shift Left");
    const auto typeAtEnd = [](EditableText &editable, const QString &keys) {
        editable.setSelection(editable.storage().size(), editable.storage().size());
        for (QChar key : keys)
            editable.insertText(key);
    };

    EditableText editable = textOf(text);
    typeAtEnd(editable, QStringLiteral("z"));
    editable.setSelection(start, start + length);
    perform(editable, command);
    typeAtEnd(editable, QStringLiteral("xy"));
    QCOMPARE(editable.undoName(), QString());

    editable.undo();
    QCOMPARE(string(editable), shifted);
    QCOMPARE(editable.undoName(), name);
    editable.undo();
    QCOMPARE(string(editable), text + u'z');
    QCOMPARE(editable.redoName(), name);

    // typing after an undo drops the redo history, names included
    editable.insertText(QStringLiteral("q"));
    QCOMPARE(editable.redoName(), QString());
    editable.undo();
    QCOMPARE(string(editable), text + u'z');
    QCOMPARE(editable.redoName(), QString()); // the typing, not the shift
}

void TestEditableText::typingIsOneUndoStepUntilTheCaretMoves()
{
    EditableText editable = textOf(QStringLiteral("12"), 2);
    const auto type = [&editable](const QString &keys) {
        for (QChar key : keys)
            editable.insertText(key);
    };
    const auto backspace = [&editable] {
        const qsizetype caret = editable.selection().position;
        editable.deleteRange(caret - 1, caret);
    };
    type(QStringLiteral("abc"));
    backspace();
    backspace();
    QCOMPARE(string(editable), QStringLiteral("12a"));
    editable.setSelection(0, 0);
    type(QStringLiteral("xy"));
    editable.insertNewline();
    type(QStringLiteral("z"));
    QCOMPARE(string(editable), QStringLiteral("xy\nz12a"));

    const QStringList steps{QStringLiteral("xy\n12a"), QStringLiteral("xy12a"), QStringLiteral("12a"),
                            QStringLiteral("12abc"), QStringLiteral("12")};
    for (const QString &expected : steps) {
        editable.undo();
        QCOMPARE(string(editable), expected);
    }
    QVERIFY(!editable.canUndo());
    editable.redo();
    QCOMPARE(string(editable), QStringLiteral("12abc"));
    QCOMPARE(editable.selection().position, 5);
}

void TestEditableText::readOnlyRefusesEdits()
{
    EditableText editable = textOf(QStringLiteral("a\nb"), 0, 3);
    editable.setReadOnly(true);
    const quint64 revision = editable.revision();
    for (Edit edit : {Edit::Type, Edit::Tab, Edit::Return, Edit::DeleteSelection, Edit::ShiftRight, Edit::ShiftLeft})
        QVERIFY(!perform(editable, edit, QStringLiteral("x")));
    QVERIFY(!editable.deleteRange(0, 1));
    QVERIFY(!editable.drop(1, QStringLiteral("x"), false));
    QVERIFY(!editable.insertTextOver(0, 1, QStringLiteral("x")));
    QCOMPARE(string(editable), QStringLiteral("a\nb"));
    QCOMPARE(editable.revision(), revision);

    editable.setReadOnly(false);
    QVERIFY(editable.shiftRight());
    QCOMPARE(string(editable), QStringLiteral("\ta\n\tb"));
}

void TestEditableText::resetStartsNewHistory()
{
    EditableText editable = textOf(QStringLiteral("abc"), 0, 3);
    editable.shiftRight();
    editable.undo();
    QCOMPARE(editable.redoName(), QStringLiteral("Shift Right"));

    editable.reset(TextStorage(QStringLiteral("new\u00a0text\u2028here\r\nmore")));
    QVERIFY(!editable.canUndo());
    QVERIFY(!editable.canRedo());
    QCOMPARE(editable.redoName(), QString());
    QCOMPARE(editable.selection(), TextSelection{});
    // no-break space and line separator come back as they went in; the new
    // text's first break is the one typed from now on
    QCOMPARE(string(editable), QStringLiteral("new\u00a0text\u2028here\r\nmore"));
    QCOMPARE(editable.newLineBreak(), QStringLiteral("\r\n"));
}

void TestEditableText::drops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start"); // the selection dragged, for a move
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::addColumn<QString>("selected");

    QTest::newRow("copy, breaks written as the file's")
        << "one\r\ntwo" << 0 << 0 << 5 << "A\nB " << false << "one\r\nA\r\nB two" << "A\r\nB ";
    QTest::newRow("move forward") << "ab cd ef" << 0 << 3 << 6 << "ab " << true << "cd ab ef" << "ab ";
    QTest::newRow("move back") << "ab cd ef" << 6 << 2 << 0 << "ef" << true << "efab cd " << "ef";
    QTest::newRow("onto the dragged text itself") << "ab cd" << 0 << 3 << 2 << "ab " << true << "" << "ab ";
}

void TestEditableText::drops()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, at);
    QFETCH(QString, dropped);
    QFETCH(bool, move);
    QFETCH(QString, expected);
    QFETCH(QString, selected);

    EditableText editable = textOf(text, start, length);
    QCOMPARE(editable.drop(at, dropped, move), !expected.isEmpty());
    QCOMPARE(string(editable), expected.isEmpty() ? text : expected);
    QCOMPARE(editable.selectedText(), selected);
    if (expected.isEmpty())
        return;
    // a move is one step
    editable.undo();
    QCOMPARE(string(editable), text);
    QVERIFY(!editable.canUndo());
}

// The removed text is kept as a slice of the old text: its chunks are the old
// text's own, not a copy, and so are those of the text its undo brings back.
void TestEditableText::deletingALargeSelectionSharesItsText()
{
    const QString line = QStringLiteral("a line of text, long enough to fill chunks\n");
    const TextStorage original(line.repeated(20000), 1024);
    QVERIFY(original.chunkCount() > 100);
    EditableText editable;
    editable.reset(original);
    std::vector<TextChange> changes;
    editable.setListener([&changes](const TextChange &change, quint64) { changes.push_back(change); });

    const qsizetype from = 100;
    const qsizetype to = original.size() - 100;
    editable.setSelection(from, to);
    QVERIFY(editable.deleteSelection());
    QCOMPARE(editable.storage().size(), original.size() - (to - from));
    QCOMPARE(changes.size(), size_t(1));
    const TextStorage &removed = changes.front().removed;
    QCOMPARE(removed.size(), to - from);
    const qsizetype middle = original.chunkAt(original.size() / 2);
    const QStringView shared = original.chunk(middle);
    const auto holds = [shared](const TextStorage &text) {
        for (qsizetype i = 0; i < text.chunkCount(); ++i) {
            if (text.chunk(i).data() == shared.data())
                return true;
        }
        return false;
    };
    QVERIFY(holds(removed));

    QVERIFY(editable.undo());
    QCOMPARE(editable.storage(), original);
    QVERIFY(holds(editable.storage()));
    QVERIFY(editable.redo());
    QCOMPARE(editable.storage().size(), original.size() - (to - from));
}

// One revision per change, the listener told of each with the revision it
// made; an edit that keeps the length is a change like any other.
void TestEditableText::everyChangeRaisesTheRevision()
{
    EditableText editable = textOf(QStringLiteral("quartz and quartz"));
    std::vector<std::pair<TextEdit, quint64>> heard;
    editable.setListener([&](const TextChange &change, quint64 revision) { heard.emplace_back(change.edit(), revision); });
    const quint64 start = editable.revision();

    editable.setSelection(7, 10);
    QVERIFY(editable.insertText(QStringLiteral("or ")));
    QCOMPARE(editable.storage().size(), 17);
    QCOMPARE(editable.revision(), start + 1);
    editable.setSelection(0, 1);
    QVERIFY(editable.insertText(QStringLiteral("Q")));
    QVERIFY(editable.undo());
    const std::vector<std::pair<TextEdit, quint64>> expected{
        {{7, 3, 3}, start + 1}, {{0, 1, 1}, start + 2}, {{0, 1, 1}, start + 3}};
    QCOMPARE(heard, expected);
    QCOMPARE(string(editable), QStringLiteral("quartz or  quartz"));

    // a new text is a new revision, though nobody is told of it as an edit
    editable.reset(TextStorage(QStringLiteral("other text, same size")));
    QCOMPARE(editable.revision(), start + 4);
    QCOMPARE(heard.size(), expected.size());
}

void TestEditableText::rangesFollowEdits_data()
{
    QTest::addColumn<Spans>("ranges");
    QTest::addColumn<TextEdit>("edit");
    QTest::addColumn<Spans>("expected");

    const Spans two{{2, 5}, {10, 14}};
    QTest::newRow("typed before both") << two << TextEdit{0, 0, 3} << Spans{{5, 8}, {13, 17}};
    QTest::newRow("typed at a range's start stays outside") << two << TextEdit{2, 0, 1} << Spans{{3, 6}, {11, 15}};
    QTest::newRow("typed at a range's end stays outside") << two << TextEdit{5, 0, 1} << Spans{{2, 5}, {11, 15}};
    QTest::newRow("typed inside extends it") << two << TextEdit{3, 0, 2} << Spans{{2, 7}, {12, 16}};
    QTest::newRow("its text removed, it goes") << two << TextEdit{1, 5, 0} << Spans{{5, 9}};
    QTest::newRow("same-length replacement across a start") << two << TextEdit{8, 4, 4} << Spans{{2, 5}, {12, 14}};
    QTest::newRow("same-length replacement inside") << two << TextEdit{3, 1, 1} << Spans{{2, 5}, {10, 14}};
    QTest::newRow("after both") << two << TextEdit{20, 1, 0} << two;
}

void TestEditableText::rangesFollowEdits()
{
    QFETCH(Spans, ranges);
    QFETCH(TextEdit, edit);
    QFETCH(Spans, expected);

    FollowingRanges<Span> following;
    following.assign(ranges, 7);
    QVERIFY(following.follow(edit, 8));
    QCOMPARE(following.ranges(), expected);
    QCOMPARE(following.revision(), quint64(8));
}

// Ranges given for the text after an edit (or left from an older one) are
// not moved by it, though the edit kept the text's length: a check of the
// length alone would move them a second time.
void TestEditableText::rangesOfAnotherRevisionStay()
{
    EditableText editable = textOf(QStringLiteral("ab quartz cd"));
    FollowingRanges<Span> colours;
    colours.assign({{3, 9}}, editable.revision());
    FollowingRanges<Span> givenLate;
    editable.setListener([&](const TextChange &change, quint64 revision) {
        // someone hears of the change first and gives ranges for the new text
        givenLate.assign({{3, 9}}, revision);
        QVERIFY(!givenLate.follow(change.edit(), revision));
        QVERIFY(colours.follow(change.edit(), revision));
        // the same change heard twice moves nothing twice
        QVERIFY(!colours.follow(change.edit(), revision));
    });
    editable.setSelection(0, 4);
    QVERIFY(editable.insertText(QStringLiteral("xyzQ")));
    QCOMPARE(editable.storage().size(), 12);
    QCOMPARE(givenLate.ranges(), (Spans{{3, 9}}));
    QCOMPARE(colours.ranges(), (Spans{{4, 9}}));
    QCOMPARE(colours.revision(), editable.revision());
}

QTEST_APPLESS_MAIN(TestEditableText)
#include "tst_editabletext.moc"
