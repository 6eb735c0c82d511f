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


// The start becomes the anchor and the end becomes the caret, so keys pressed afterwards act from
// the end of the selection. A length of 0 just places the caret.
void select(RuvoTextView *view, int start, int length)
{
    view->setSelection(start, start + length);
}

QString selectedText(const RuvoTextView *view)
{
    return view->selectedText();
}

// Joins without a final line feed, so the document has exactly count lines: 99 gives 98 line
// feeds. A trailing one would add an empty line and upset the digit counts that the ruler tests
// expect.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(u'\n');
}

// Qt silently substitutes another font when the family is not installed, and QFontInfo reports the
// one really used. A substitute only brings a warning, which helps to explain a metric mismatch
// later in the log.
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
    // The width of one digit is rounded up before it is multiplied. With a digit 7.3 wide, two
    // digits give 2 * 8 + 16 = 32 and three give 40; with a digit 6 wide, two digits give 28,
    // which the minimum raises to 30.
    const qreal digitWidth = std::ceil(QFontMetricsF(ruler->labelFont()).horizontalAdvance(u'0'));
    return std::max<qreal>(30, digits * digitWidth + 16);
}

// Reads what the ruler recorded when it last painted, so call repaint() on the ruler first.
// repaint() paints at once, while update() would only schedule it and leave the old numbers here.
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
    void keysEdit_data();
    void keysEdit();
    void userEditsAreSignalledReplacementsAreNot();
    void readOnlyViewRefusesCommands();
    void tabStopsFollowFontAndWidth_data();
    void tabStopsFollowFontAndWidth();
    void caretMoves_data();
    void caretMoves();
    void keysExtendSelection();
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

void TestTextView::keysEdit_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("spaces"); // Tab inserts spaces; Return copies indentation
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!");
    QTest::newRow("Tab inserts spaces") << int(Qt::Key_Tab) << none << true << "ab" << 2 << 0 << "ab    ";
    QTest::newRow("Tab inserts a tab") << int(Qt::Key_Tab) << none << false << "ab" << 1 << 0 << "a\tb";
    QTest::newRow("Return copies the indentation") << int(Qt::Key_Return) << none << true << "\t  word" << 7 << 0
                                                   << "\t  word\n\t  ";
    QTest::newRow("Shift-Return is a line break too")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << "  a" << 3 << 0 << "  a\n  ";
    QTest::newRow("Backspace takes an emoji whole") << int(Qt::Key_Backspace) << none << false
                                                    << "a\U0001F600b" << 3 << 0 << "ab";
    QTest::newRow("Backspace takes a CRLF whole") << int(Qt::Key_Backspace) << none << false << "a\r\nb" << 3 << 0
                                                  << "ab";
    QTest::newRow("Delete takes a joined emoji whole") << int(Qt::Key_Delete) << none << false << family << 0 << 0
                                                       << "!";
    QTest::newRow("Backspace takes the selection") << int(Qt::Key_Backspace) << none << false << "abcd" << 1 << 2
                                                   << "ad";
    QTest::newRow("a letter replaces the selection") << int(Qt::Key_X) << none << false << "abcd" << 1 << 2 << "axd";
}

// What the keys hand to the text; the edits themselves are tested without a view.
void TestTextView::keysEdit()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, spaces);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);

    ShownEditor editor(ShownEditor::viewOnly);
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->setTabInsertsSpaces(spaces);
    view->setAutoIndent(spaces);
    view->replaceText(text);
    select(view, start, length);
    QSignalSpy changes(view, &RuvoTextView::textDidChange);
    QTest::keyClick(view, Qt::Key(key), modifiers);
    QCOMPARE(view->text(), expected);
    QCOMPARE(changes.count(), 1);
    view->undo();
    QCOMPARE(view->text(), text);
}

void TestTextView::userEditsAreSignalledReplacementsAreNot()
{
    RuvoTextView view;
    QSignalSpy changes(&view, &RuvoTextView::textDidChange);
    QSignalSpy contents(&view, &RuvoTextView::contentsChange);
    QTest::keyClicks(&view, "abc");
    view.selectAll();
    view.shiftRight();
    view.undo();
    const int userEdits = changes.count();
    QCOMPARE(userEdits, 5);
    QCOMPARE(view.redoActionName(), QStringLiteral("Shift Right"));

    const quint64 revision = view.textRevision();
    contents.clear();
    view.replaceText(QStringLiteral("new text"));
    QCOMPARE(changes.count(), userEdits);
    QCOMPARE(contents.count(), 1);
    QCOMPARE(contents.first(), (QVariantList{qsizetype(0), qsizetype(3), qsizetype(8)}));
    QVERIFY(view.textRevision() > revision);
    QVERIFY(!view.isUndoAvailable());
    QVERIFY(!view.isRedoAvailable());

    QTest::keyClicks(&view, "x");
    QCOMPARE(changes.count(), userEdits + 1);
}

void TestTextView::readOnlyViewRefusesCommands()
{
    RuvoTextView view;
    view.replaceText(QStringLiteral("a\nb"));
    view.setReadOnly(true);
    QVERIFY(!view.canShiftRight());
    QVERIFY(!view.canShiftLeft());

    // shiftRight() is called without asking canShiftRight(), so the command itself has to refuse
    // and cannot rely on a disabled menu item. Tab and Return must be refused in the same way.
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

// Expected positions follow what the user sees as one character, although offsets count UTF-16
// units. Left and Right are visual directions, which matters in right-to-left text.
void TestTextView::caretMoves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<Moves>("moves");
    QTest::addColumn<int>("expected");

    // The emoji is a surrogate pair at 1 and 2, so a step over it leads from 1 to 3 and never to
    // 2, which would split the pair.
    const QString emoji = QStringLiteral("a\U0001F600b");
    // Three emoji of two units each and two zero-width joiners make 3 * 2 + 2 = 8 units, so one
    // step from 0 lands on the exclamation mark.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!");
    QTest::newRow("emoji is one step right") << emoji << 1 << Moves{QTextCursor::Right} << 3;
    QTest::newRow("emoji is one step left") << emoji << 3 << Moves{QTextCursor::Left} << 1;
    QTest::newRow("joined emoji is one cluster") << family << 0 << Moves{QTextCursor::Right} << 8;
    QTest::newRow("combining mark stays with its letter") << "e\u0301x" << 0 << Moves{QTextCursor::Right} << 2;
    QTest::newRow("CRLF is one step right") << "a\r\nb" << 1 << Moves{QTextCursor::Right} << 3;
    QTest::newRow("CRLF is one step left") << "a\r\nb" << 3 << Moves{QTextCursor::Left} << 1;
    QTest::newRow("lone CR is a break") << "a\rb" << 1 << Moves{QTextCursor::Right} << 2;
    // The line runs from right to left, so the character on the right of the caret is the earlier
    // one and the position drops from 2 to 1.
    QTest::newRow("right arrow in Hebrew goes back") << "\u05e9\u05dc\u05d5\u05dd" << 2 << Moves{QTextCursor::Right} << 1;
    QTest::newRow("left arrow in Hebrew goes on") << "\u05e9\u05dc\u05d5\u05dd" << 2 << Moves{QTextCursor::Left} << 3;
    QTest::newRow("end of line before CRLF") << "ab\r\ncd" << 0 << Moves{QTextCursor::EndOfBlock} << 2;
    // The lines start at 0, 4 and 7. Column 2 leads from 2 to 6, the end of "de", and then to 9.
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

// Labels are two points smaller than the text but at least 9: 14 gives 12, while 10 would give 8
// and is raised to 9.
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
    // The ruler exists before the font is set, so its labels have to follow the change. Being
    // declared after the view, it is also destroyed before the view it points to.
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
    // A thickness less than half a unit off the fitting one is left alone, which spares a new
    // layout for differences nobody sees. The rows test both sides of that limit with 0.4 and 0.6.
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
    // Focus may arrive only once events are processed, so the comparison is retried for a while.
    // window.focusWidget() names the child chosen for focus even if the window is not active, and
    // the cast gives both sides the same type.
    QTRY_COMPARE(window.focusWidget(), static_cast<QWidget *>(scrollView->textView()));
}

// Creates the application object and runs the test class. The moc output has to be included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTextView)
#include "tst_textview.moc"
