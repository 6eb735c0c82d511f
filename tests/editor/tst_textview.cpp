#include "editor/EditorScrollView.h"
#include "editor/LineNumberRulerView.h"
#include "editor/RuvoTextView.h"

#include "ShownEditor.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace ruvo;
using ruvo::test::ShownEditor;

namespace {

enum class Command { ShiftRight, ShiftLeft };

void select(RuvoTextView *view, int start, int length)
{
    view->setSelection(start, start + length);
}

QString selectedText(const RuvoTextView *view)
{
    return view->selectedText();
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(u'\n');
}

QFont namedFont(const QString &family, const QString &style, int pointSize)
{
    const QFont font = QFontDatabase::font(family, style, pointSize);
    if (QFontInfo(font).family() != family)
        qWarning() << "test font missing:" << family;
    return font;
}

// The rule: room for the digits of the line count (at least two), plus 16.
qreal fittingThickness(const LineNumberRulerView *ruler, int digits)
{
    const qreal digitWidth = std::ceil(QFontMetricsF(ruler->labelFont()).horizontalAdvance(u'0'));
    return std::max<qreal>(30, digits * digitWidth + 16);
}

QList<int> paintedNumbers(const LineNumberRulerView *ruler)
{
    QList<int> numbers;
    for (const LineNumberRulerView::PaintedLabel &label : ruler->lastPaintedLabels())
        numbers << label.number;
    return numbers;
}

} // namespace

class TestTextView : public QObject {
    Q_OBJECT

private slots:
    void tabKey_data();
    void tabKey();
    void returnKey_data();
    void returnKey();
    void shiftThenUndo_data();
    void shiftThenUndo();
    void shiftIsItsOwnUndoStepBetweenTyping_data();
    void shiftIsItsOwnUndoStepBetweenTyping();
    void shiftWithoutChangeLeavesHistoryAlone();
    void readOnlyViewRefusesCommands();
    void replaceTextStartsNewHistory();
    void tabStopsFollowFontAndWidth_data();
    void tabStopsFollowFontAndWidth();
    void caretMoves_data();
    void caretMoves();
    void keysExtendSelection();
    void typedBreaksKeepTheFilesBreaks_data();
    void typedBreaksKeepTheFilesBreaks();
    void typingIsOneUndoStepUntilTheCaretMoves();
    void inputMethodComposes();
    void screenReadersReadTheText();
    void droppedTextIsInsertedWhereItFalls();
    void contextMenuOffersTheEditCommands();

    void rulerLabelSize_data();
    void rulerLabelSize();
    void rulerThickness_data();
    void rulerThickness();
    void rulerThicknessFollowsEdits();
    void rulerShowsAndHides();
    void rulerNumbersLogicalLines_data();
    void rulerNumbersLogicalLines();
    void rulerPaintsOnlyVisibleLines();
    void textViewTakesFocusInNewWindow();
};

void TestTextView::tabKey_data()
{
    QTest::addColumn<bool>("insertsSpaces");
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");

    QTest::newRow("four spaces even at column 2") << true << 4 << "ab" << 2 << 0 << "ab    ";
    QTest::newRow("spaces replace the selection") << true << 4 << "abcd" << 1 << 2 << "a    d";
    QTest::newRow("tab width 2") << true << 2 << "" << 0 << 0 << "  ";
    QTest::newRow("tab character") << false << 4 << "ab" << 1 << 0 << "a\tb";
}

void TestTextView::tabKey()
{
    QFETCH(bool, insertsSpaces);
    QFETCH(int, tabWidth);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);

    RuvoTextView view;
    view.setTabInsertsSpaces(insertsSpaces);
    view.setTabWidth(tabWidth);
    view.replaceText(text);
    select(&view, start, length);
    QTest::keyClick(&view, Qt::Key_Tab);
    QCOMPARE(view.text(), expected);
    QCOMPARE(view.cursorPosition(), start + expected.size() - text.size() + length);
}

void TestTextView::returnKey_data()
{
    QTest::addColumn<bool>("autoIndent");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("copies tab and spaces") << true << none << "\t  word" << 7 << 0 << "\t  word\n\t  ";
    QTest::newRow("copies only what is left of the caret") << true << none << "\t  word" << 1 << 0 << "\t\n\t  word";
    QTest::newRow("lone line feed after a final LF") << true << none << "  a\n" << 4 << 0 << "  a\n\n";
    QTest::newRow("selection replaced, indent of its first line")
        << true << none << "  ab\n    cd" << 3 << 6 << "  a\n  cd";
    QTest::newRow("indent of a later line") << true << none << "x\n    y" << 7 << 0 << "x\n    y\n    ";
    QTest::newRow("auto-indent off") << false << none << "  a" << 3 << 0 << "  a\n";
    QTest::newRow("shift-return is a line feed too")
        << true << Qt::KeyboardModifiers(Qt::ShiftModifier) << "  a" << 3 << 0 << "  a\n  ";
}

void TestTextView::returnKey()
{
    QFETCH(bool, autoIndent);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);

    RuvoTextView view;
    view.setAutoIndent(autoIndent);
    view.replaceText(text);
    select(&view, start, length);
    QTest::keyClick(&view, Qt::Key_Return, modifiers);
    QCOMPARE(view.text(), expected);
}

void TestTextView::shiftThenUndo_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("insertsSpaces");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("name");

    QTest::newRow("right by a tab, middle lines")
        << Command::ShiftRight << false << "x\n  a\n  b\ny" << 4 << 4 << "x\n\t  a\n\t  b\ny" << "\t  a\n\t  b\n"
        << "Shift Right";
    QTest::newRow("right by spaces") << Command::ShiftRight << true << "a\nb" << 0 << 3 << "    a\n    b"
                                     << "    a\n    b" << "Shift Right";
    QTest::newRow("left, tab and spaces") << Command::ShiftLeft << false << "\ta\n      b" << 0 << 9 << "a\n  b"
                                          << "a\n  b" << "Shift Left";
}

void TestTextView::shiftThenUndo()
{
    QFETCH(Command, command);
    QFETCH(bool, insertsSpaces);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QFETCH(QString, selected);
    QFETCH(QString, name);

    RuvoTextView view;
    view.setTabInsertsSpaces(insertsSpaces);
    view.replaceText(text);
    select(&view, start, length);
    QSignalSpy changes(&view, &RuvoTextView::textDidChange);

    command == Command::ShiftRight ? view.shiftRight() : view.shiftLeft();
    QCOMPARE(view.text(), expected);
    QCOMPARE(selectedText(&view), selected);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(view.undoActionName(), name);
    QCOMPARE(view.redoActionName(), QString());

    view.undo();
    QCOMPARE(view.text(), text);
    QCOMPARE(view.undoActionName(), QString());
    QCOMPARE(view.redoActionName(), name);

    view.redo();
    QCOMPARE(view.text(), expected);
    QCOMPARE(view.undoActionName(), name);
}

void TestTextView::shiftIsItsOwnUndoStepBetweenTyping_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("text"); // before "z" is typed at its end
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shifted");

    QTest::newRow("all lines") << Command::ShiftRight << "a\nb" << 0 << 4 << "\ta\n\tbz";
    // the command's last insertion ends where End puts the caret
    QTest::newRow("last line without final LF") << Command::ShiftRight << "a\nb" << 2 << 0 << "a\n\tbz";
    QTest::newRow("one-line document") << Command::ShiftRight << "ab" << 0 << 0 << "\tabz";
    QTest::newRow("left, last line without final LF") << Command::ShiftLeft << "a\n\tb" << 3 << 0 << "a\nbz";
}

void TestTextView::shiftIsItsOwnUndoStepBetweenTyping()
{
    QFETCH(Command, command);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, shifted);
    const QString name = command == Command::ShiftRight ? QStringLiteral("Shift Right") : QStringLiteral("Shift Left");

    RuvoTextView view;
    view.replaceText(text);
    view.moveCursor(QTextCursor::End);
    QTest::keyClicks(&view, "z");
    select(&view, start, length);
    command == Command::ShiftRight ? view.shiftRight() : view.shiftLeft();
    view.moveCursor(QTextCursor::End);
    QTest::keyClicks(&view, "xy");
    QCOMPARE(view.undoActionName(), QString());

    view.undo();
    QCOMPARE(view.text(), shifted);
    QCOMPARE(view.undoActionName(), name);
    view.undo();
    QCOMPARE(view.text(), text + u'z');
    QCOMPARE(view.undoActionName(), QString());
    QCOMPARE(view.redoActionName(), name);

    // typing after an undo drops the redo history, names included
    QTest::keyClicks(&view, "q");
    QCOMPARE(view.redoActionName(), QString());
    view.undo();
    QCOMPARE(view.text(), text + u'z');
    QCOMPARE(view.redoActionName(), QString());
}

void TestTextView::shiftWithoutChangeLeavesHistoryAlone()
{
    RuvoTextView view;
    view.replaceText(QStringLiteral("  \n\nword"));
    QSignalSpy changes(&view, &RuvoTextView::textDidChange);

    select(&view, 0, 3);
    view.shiftRight(); // only blank lines
    select(&view, 4, 4);
    view.shiftLeft(); // a line without indentation
    QCOMPARE(view.text(), QStringLiteral("  \n\nword"));
    QCOMPARE(selectedText(&view), QStringLiteral("word"));
    QCOMPARE(changes.count(), 0);
    QVERIFY(!view.isUndoAvailable());
}

void TestTextView::readOnlyViewRefusesCommands()
{
    RuvoTextView view;
    view.replaceText(QStringLiteral("a\nb"));
    view.setReadOnly(true);
    QVERIFY(!view.canShiftRight());
    QVERIFY(!view.canShiftLeft());

    view.selectAll();
    view.shiftRight();
    view.moveCursor(QTextCursor::End);
    QTest::keyClick(&view, Qt::Key_Tab);
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(view.text(), QStringLiteral("a\nb"));

    view.setReadOnly(false);
    QVERIFY(view.canShiftRight());
    QVERIFY(view.canShiftLeft());
}

void TestTextView::replaceTextStartsNewHistory()
{
    RuvoTextView view;
    QSignalSpy changes(&view, &RuvoTextView::textDidChange);
    QTest::keyClicks(&view, "abc");
    view.selectAll();
    view.shiftRight();
    view.undo();
    const int userEdits = changes.count();
    QCOMPARE(view.redoActionName(), QStringLiteral("Shift Right"));

    view.replaceText(QStringLiteral("new\u00a0text\u2028here"));
    QCOMPARE(changes.count(), userEdits);
    QVERIFY(!view.isUndoAvailable());
    QVERIFY(!view.isRedoAvailable());
    QCOMPARE(view.undoActionName(), QString());
    QCOMPARE(view.redoActionName(), QString());
    // no-break space and line separator come back as they went in
    QCOMPARE(view.text(), QStringLiteral("new\u00a0text\u2028here"));

    QTest::keyClicks(&view, "x");
    QCOMPARE(changes.count(), userEdits + 1);
}

void TestTextView::tabStopsFollowFontAndWidth_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("tabWidth");

    QTest::newRow("DejaVu Sans 14, width 4") << namedFont("DejaVu Sans", "Book", 14) << 4;
    QTest::newRow("proportional Liberation Serif 13, width 3") << namedFont("Liberation Serif", "Regular", 13) << 3;
    QTest::newRow("DejaVu Sans Mono 10, width 8") << namedFont("DejaVu Sans Mono", "Book", 10) << 8;
}

void TestTextView::tabStopsFollowFontAndWidth()
{
    QFETCH(QFont, font);
    QFETCH(int, tabWidth);

    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->replaceText(QStringLiteral("\tX\nab\tX"));

    const auto checkStops = [view, &font](int width) {
        const qreal interval = QFontMetricsF(font).horizontalAdvance(u' ') * width;
        QCOMPARE(view->tabStopDistance(), interval);

        // measured in the laid-out text: stops count from the line's start
        QVERIFY(std::abs(view->caretRect(1).x() - view->caretRect(0).x() - interval) < 0.5);

        const qreal lineStart = view->caretRect(3).x();
        const qreal afterTab = view->caretRect(6).x() - lineStart;
        // the first stop strictly after "ab"
        const qreal expectedStop = (std::floor((view->caretRect(5).x() - lineStart) / interval) + 1) * interval;
        QVERIFY2(std::abs(afterTab - expectedStop) < 0.5,
                 qPrintable(QStringLiteral("%1 vs %2").arg(afterTab).arg(expectedStop)));
    };
    // a change of font alone, then of width alone, must each move the stops
    view->setTabWidth(tabWidth);
    view->setEditorFont(font);
    checkStops(tabWidth);
    if (QTest::currentTestFailed())
        return;
    view->setTabWidth(tabWidth + 1);
    // and a replaced text keeps them
    view->replaceText(QStringLiteral("\tX\nab\tX"));
    checkStops(tabWidth + 1);
}

using Moves = QList<QTextCursor::MoveOperation>;

void TestTextView::caretMoves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<Moves>("moves");
    QTest::addColumn<int>("expected");

    const QString emoji = QStringLiteral("a\U0001F600b");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!");
    QTest::newRow("emoji is one step right") << emoji << 1 << Moves{QTextCursor::Right} << 3;
    QTest::newRow("emoji is one step left") << emoji << 3 << Moves{QTextCursor::Left} << 1;
    QTest::newRow("joined emoji is one cluster") << family << 0 << Moves{QTextCursor::Right} << 8;
    QTest::newRow("combining mark stays with its letter") << "e\u0301x" << 0 << Moves{QTextCursor::Right} << 2;
    QTest::newRow("CRLF is one step right") << "a\r\nb" << 1 << Moves{QTextCursor::Right} << 3;
    QTest::newRow("CRLF is one step left") << "a\r\nb" << 3 << Moves{QTextCursor::Left} << 1;
    QTest::newRow("lone CR is a break") << "a\rb" << 1 << Moves{QTextCursor::Right} << 2;
    QTest::newRow("right arrow in Hebrew goes back") << "\u05e9\u05dc\u05d5\u05dd" << 2 << Moves{QTextCursor::Right} << 1;
    QTest::newRow("left arrow in Hebrew goes on") << "\u05e9\u05dc\u05d5\u05dd" << 2 << Moves{QTextCursor::Left} << 3;
    QTest::newRow("end of line before CRLF") << "ab\r\ncd" << 0 << Moves{QTextCursor::EndOfBlock} << 2;
    QTest::newRow("down keeps the column") << "abc\nde\nfghi" << 2 << Moves{QTextCursor::Down, QTextCursor::Down} << 9;
    QTest::newRow("down from the last line goes to the end") << "ab\ncd" << 3 << Moves{QTextCursor::Down} << 5;
    QTest::newRow("up from the first line goes to the start") << "ab\ncd" << 1 << Moves{QTextCursor::Up} << 0;
    QTest::newRow("word right") << "hello world" << 0 << Moves{QTextCursor::WordRight} << 6;
    QTest::newRow("document end and start") << "a\nb\nc" << 2 << Moves{QTextCursor::End, QTextCursor::Start} << 0;
}

void TestTextView::caretMoves()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(Moves, moves);
    QFETCH(int, expected);

    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->setEditorFont(namedFont("DejaVu Sans Mono", "Book", 12));
    view->replaceText(text);
    view->setCursorPosition(start);
    for (QTextCursor::MoveOperation move : moves)
        view->moveCursor(move);
    QCOMPARE(view->cursorPosition(), expected);
}

void TestTextView::keysExtendSelection()
{
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->replaceText(QStringLiteral("x\U0001F600y\r\nz"));
    view->setCursorPosition(1);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(selectedText(view), QStringLiteral("\U0001F600y"));
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(selectedText(view), QStringLiteral("\U0001F600y\r\n"));
    // an arrow without Shift collapses the selection at its end
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->cursorPosition(), 6);
    QVERIFY(view->selection().isEmpty());
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(view->selection().anchor, 6);
    QCOMPARE(view->cursorPosition(), 0);
}

void TestTextView::typedBreaksKeepTheFilesBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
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
    QTest::newRow("LF typed after a lone CR") << "x\ny\rz" << 4 << 1 << "\n" << "x\ny\r\n\n";
    QTest::newRow("deleting between lone CR and LF") << "a\rb\nc" << 2 << 1 << "" << "a\r\n\nc";
    QTest::newRow("select all and type") << "a\r\nb\r\n" << 0 << 6 << "q" << "q";
}

void TestTextView::typedBreaksKeepTheFilesBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    RuvoTextView view;
    view.replaceText(text);
    select(&view, start, length);
    if (typed.isEmpty())
        view.deleteSelection();
    else
        view.insertText(typed);
    QCOMPARE(view.text(), expected);
    QCOMPARE(view.textStorage().toString(), expected);
    view.undo();
    QCOMPARE(view.text(), text);
}

void TestTextView::typingIsOneUndoStepUntilTheCaretMoves()
{
    RuvoTextView view;
    view.replaceText(QStringLiteral("12"));
    view.setCursorPosition(2);
    QTest::keyClicks(&view, "abc");
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QCOMPARE(view.text(), QStringLiteral("12a"));
    view.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&view, "xy");
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClicks(&view, "z");
    QCOMPARE(view.text(), QStringLiteral("xy\nz12a"));

    const QStringList steps{QStringLiteral("xy\n12a"), QStringLiteral("xy12a"), QStringLiteral("12a"),
                            QStringLiteral("12abc"), QStringLiteral("12")};
    for (const QString &expected : steps) {
        view.undo();
        QCOMPARE(view.text(), expected);
    }
    QVERIFY(!view.isUndoAvailable());
    view.redo();
    QCOMPARE(view.text(), QStringLiteral("12abc"));
    QCOMPARE(view.cursorPosition(), 5);
}

void TestTextView::inputMethodComposes()
{
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->replaceText(QStringLiteral("ab"));
    view->setCursorPosition(1);
    QSignalSpy changes(view, &RuvoTextView::textDidChange);

    QInputMethodEvent composing(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 2, 1, {}}});
    QApplication::sendEvent(view, &composing);
    QCOMPARE(view->text(), QStringLiteral("ab")); // composing text is shown, not written
    QCOMPARE(changes.count(), 0);
    QVERIFY(view->inputMethodQuery(Qt::ImEnabled).toBool());
    QCOMPARE(view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    QCOMPARE(view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4f60"));
    QApplication::sendEvent(view, &commit);
    QCOMPARE(view->text(), QStringLiteral("a\u4f60b"));
    QCOMPARE(view->cursorPosition(), 2);
    QCOMPARE(changes.count(), 1);
    view->undo();
    QCOMPARE(view->text(), QStringLiteral("ab"));

    view->setReadOnly(true);
    QVERIFY(!view->inputMethodQuery(Qt::ImEnabled).toBool());
}

void TestTextView::screenReadersReadTheText()
{
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->replaceText(QStringLiteral("first line\r\nsecond"));
    view->setSelection(2, 5);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().multiLine);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 18);
    QCOMPARE(text->cursorPosition(), 5);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 5);
    QCOMPARE(text->text(0, 5), QStringLiteral("first"));
    QCOMPARE(text->textAtOffset(14, QAccessible::LineBoundary, &start, &end), QStringLiteral("second"));
    QCOMPARE(start, 12);
    QCOMPARE(text->textAtOffset(7, QAccessible::WordBoundary, &start, &end), QStringLiteral("line"));
    QVERIFY(accessible->editableTextInterface());
    accessible->editableTextInterface()->insertText(0, QStringLiteral(">"));
    QCOMPARE(view->text(), QStringLiteral(">first line\r\nsecond"));
}

void TestTextView::droppedTextIsInsertedWhereItFalls()
{
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->replaceText(QStringLiteral("one\r\ntwo"));
    QMimeData data;
    data.setText(QStringLiteral("A\nB "));
    // Just before "two": the middle of its first character's left half.
    const QRectF caret = view->caretRect(5);
    const QPointF at(caret.left() + 1, caret.center().y());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    // Its line break is written as the file's, and the drop is selected.
    QCOMPARE(view->text(), QStringLiteral("one\r\nA\r\nB two"));
    QCOMPARE(selectedText(view), QStringLiteral("A\r\nB "));
    view->undo();
    QCOMPARE(view->text(), QStringLiteral("one\r\ntwo"));

    view->setReadOnly(true);
    QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &refused);
    QVERIFY(!refused.isAccepted());
}

void TestTextView::contextMenuOffersTheEditCommands()
{
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->replaceText(QStringLiteral("some text"));
    view->setSelection(0, 4);
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu *menu = view->findChild<QMenu *>();
    QVERIFY(menu);
    QStringList enabled;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled())
            enabled << action->text().remove(u'&');
    }
    QCOMPARE(enabled, (QStringList{"Cut", "Copy", "Paste", "Delete", "Select All"}));
    const QList<QAction *> actions = menu->actions();
    const auto cut = std::find_if(actions.begin(), actions.end(), [](QAction *a) { return a->text() == "Cut"; });
    (*cut)->trigger();
    QCOMPARE(view->text(), QStringLiteral(" text"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("some"));
    menu->close();
    delete menu;

    // Enabled exactly as the Edit menu's items, which ask canPerform: with
    // no text to select, with an empty text on the clipboard, read-only.
    const auto agreeWithEditMenu = [view] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(view->viewport(), &event);
        std::unique_ptr<QMenu> menu(view->findChild<QMenu *>());
        QVERIFY(menu);
        const QList<std::pair<QString, CommandId>> items{
            {"Undo", CommandId::Undo}, {"Redo", CommandId::Redo},   {"Cut", CommandId::Cut},
            {"Copy", CommandId::Copy}, {"Paste", CommandId::Paste}, {"Select All", CommandId::SelectAll}};
        for (const auto &[title, command] : items) {
            const QList<QAction *> actions = menu->actions();
            const auto item = std::find_if(actions.begin(), actions.end(), [&](QAction *a) { return a->text() == title; });
            QVERIFY2(item != actions.end(), qPrintable(title));
            QVERIFY2((*item)->isEnabled() == view->canPerform(command), qPrintable(title));
        }
    };
    view->replaceText(QString());
    agreeWithEditMenu();
    QGuiApplication::clipboard()->setText(QString());
    agreeWithEditMenu();
    view->setReadOnly(true);
    agreeWithEditMenu();
}

void TestTextView::rulerLabelSize_data()
{
    QTest::addColumn<int>("textSize");
    QTest::addColumn<qreal>("labelSize");

    QTest::newRow("14 gives 12") << 14 << qreal(12);
    QTest::newRow("20 gives 18") << 20 << qreal(18);
    QTest::newRow("10 gives 9, never smaller") << 10 << qreal(9);
    QTest::newRow("6 gives 9") << 6 << qreal(9);
}

void TestTextView::rulerLabelSize()
{
    QFETCH(int, textSize);
    QFETCH(qreal, labelSize);

    RuvoTextView view;
    LineNumberRulerView ruler(&view);
    view.setEditorFont(namedFont("DejaVu Sans", "Book", textSize));
    QCOMPARE(ruler.labelFont().pointSizeF(), labelSize);
}

void TestTextView::rulerThickness_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("digits");
    QTest::addColumn<qreal>("presetOffset"); // the thickness before the update, from the fitting one
    QTest::addColumn<bool>("refitted");

    QTest::newRow("1 line, two digits") << 1 << 2 << qreal(0) << true;
    QTest::newRow("99 lines, two digits") << 99 << 2 << qreal(0) << true;
    QTest::newRow("100 lines, three digits") << 100 << 3 << qreal(0) << true;
    QTest::newRow("10000 lines, five digits") << 10000 << 5 << qreal(0) << true;
    QTest::newRow("0.4 wider is kept") << 99 << 2 << qreal(0.4) << false;
    QTest::newRow("0.4 narrower is kept") << 99 << 2 << qreal(-0.4) << false;
    QTest::newRow("0.6 wider is refitted") << 99 << 2 << qreal(0.6) << true;
    QTest::newRow("a digit more is refitted") << 100 << 3 << qreal(-8) << true;
}

void TestTextView::rulerThickness()
{
    QFETCH(int, lines);
    QFETCH(int, digits);
    QFETCH(qreal, presetOffset);
    QFETCH(bool, refitted);

    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    editor.scrollView()->setRulersVisible(true);
    editor.view()->replaceText(QString(lines - 1, u'\n'));

    const qreal fitting = fittingThickness(editor.ruler(), digits);
    QVERIFY(fitting >= 30);
    editor.ruler()->setRuleThickness(fitting + presetOffset);
    editor.ruler()->updateThickness();
    QCOMPARE(editor.ruler()->ruleThickness(), refitted ? fitting : fitting + presetOffset);
    // the text makes room for the ruler, whatever its thickness
    QCOMPARE(editor.view()->leftViewportMargin(), int(std::ceil(editor.ruler()->ruleThickness())));
    QCOMPARE(editor.ruler()->width(), editor.view()->leftViewportMargin());
}

void TestTextView::rulerThicknessFollowsEdits()
{
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    editor.scrollView()->setRulersVisible(true);
    RuvoTextView *view = editor.view();
    view->replaceText(numberedLines(99));
    QCOMPARE(editor.ruler()->ruleThickness(), fittingThickness(editor.ruler(), 2));

    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(editor.ruler()->ruleThickness(), fittingThickness(editor.ruler(), 3));
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(editor.ruler()->ruleThickness(), fittingThickness(editor.ruler(), 2));
    QCOMPARE(view->leftViewportMargin(), int(std::ceil(fittingThickness(editor.ruler(), 2))));

    // larger text means larger labels and wider digits
    view->setEditorFont(namedFont("DejaVu Sans", "Book", 40));
    QCOMPARE(editor.ruler()->labelFont().pointSizeF(), qreal(38));
    QCOMPARE(editor.ruler()->ruleThickness(), fittingThickness(editor.ruler(), 2));
}

void TestTextView::rulerShowsAndHides()
{
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    LineNumberRulerView *ruler = editor.ruler();
    QVERIFY(!editor.scrollView()->rulersVisible());
    QCOMPARE(view->leftViewportMargin(), 0);

    view->replaceText(numberedLines(1000));
    editor.scrollView()->setRulersVisible(true);
    QVERIFY(ruler->isVisible());
    QCOMPARE(ruler->ruleThickness(), fittingThickness(ruler, 4));
    QCOMPARE(view->viewport()->geometry().left(), ruler->geometry().right() + 1);

    editor.scrollView()->setRulersVisible(false);
    QVERIFY(!ruler->isVisible());
    QCOMPARE(view->leftViewportMargin(), 0);
    QCOMPARE(view->viewport()->width(), view->contentsRect().width() - (view->verticalScrollBar()->isVisible()
                                                                             ? view->verticalScrollBar()->width()
                                                                             : 0));

    // while hidden the ruler does no work; shown again, it fits the text
    view->replaceText(numberedLines(5));
    QCOMPARE(ruler->ruleThickness(), fittingThickness(ruler, 4));
    editor.scrollView()->setRulersVisible(true);
    QCOMPARE(ruler->ruleThickness(), fittingThickness(ruler, 2));
    QCOMPARE(view->leftViewportMargin(), int(std::ceil(ruler->ruleThickness())));
}

void TestTextView::rulerNumbersLogicalLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");

    QTest::newRow("empty document shows 1") << QString() << QList<int>{1};
    QTest::newRow("final line break gets a number") << "a\nb\n" << QList<int>{1, 2, 3};
    QTest::newRow("wrapped line numbered once")
        << QString(QStringLiteral("word ").repeated(120) + QStringLiteral("\nnext")) << QList<int>{1, 2};
}

void TestTextView::rulerNumbersLogicalLines()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);

    ShownEditor editor(ShownEditor::viewOnly, {}, QSize(300, 600));
    QVERIFY(editor.exposed);
    editor.scrollView()->setRulersVisible(true);
    RuvoTextView *view = editor.view();
    view->replaceText(text);
    editor.ruler()->repaint();

    QCOMPARE(paintedNumbers(editor.ruler()), numbers);
    // each number sits on the first screen line of its logical line
    for (const LineNumberRulerView::PaintedLabel &label : editor.ruler()->lastPaintedLabels()) {
        const qsizetype lineStart = view->textStorage().lineStart(label.number - 1);
        QVERIFY(std::abs(label.top - view->caretRect(lineStart).top()) <= 1);
    }
}

void TestTextView::rulerPaintsOnlyVisibleLines()
{
    const int lineCount = 100000;
    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    editor.scrollView()->setRulersVisible(true);
    RuvoTextView *view = editor.view();
    const QString text = numberedLines(lineCount);
    view->replaceText(text);
    const qreal lineHeight = QFontMetricsF(view->font()).lineSpacing();
    const int visibleLines = int(view->viewport()->height() / lineHeight) + 2;

    QScrollBar *scrollBar = view->verticalScrollBar();
    for (int position : {0, scrollBar->maximum() / 2, scrollBar->maximum()}) {
        scrollBar->setValue(position);
        editor.ruler()->repaint();
        const QList<int> numbers = paintedNumbers(editor.ruler());
        QVERIFY(!numbers.isEmpty());
        QVERIFY2(numbers.size() <= visibleLines, qPrintable(QString::number(numbers.size())));
        // the first number is the count of line feeds above that line, plus one
        const int firstLineStart = int(view->textStorage().lineStart(view->firstVisibleLine()));
        QCOMPARE(numbers.first(), int(QStringView(text).first(firstLineStart).count(u'\n')) + 1);
        for (qsizetype i = 1; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], numbers[i - 1] + 1);
    }
    QCOMPARE(paintedNumbers(editor.ruler()).last(), lineCount);
}

void TestTextView::textViewTakesFocusInNewWindow()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window); // would take the focus first otherwise
    layout->addWidget(field);
    auto *scrollView = new EditorScrollView(&window);
    layout->addWidget(scrollView);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.focusWidget(), static_cast<QWidget *>(scrollView->textView()));
}

QTEST_MAIN(TestTextView)
#include "tst_textview.moc"
