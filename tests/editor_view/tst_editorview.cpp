#include "config/FontResolver.h"
#include "config/TabStops.h"
#include "editor/EditorScrollView.h"
#include "editor/LineNumberRulerView.h"
#include "editor/MacEditorView.h"
#include "editor/RuvoTextView.h"
#include "editor/DisplayFormatLayer.h"

#include "ShownEditor.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

using namespace ruvo;
using ruvo::test::ShownEditor;

namespace {

// The lines are joined, so there is no newline after the last one.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(u'\n');
}

// "0+3,4+3" becomes {0, 3} and {4, 3}, each a start and a length, not an end. An empty text gives
// no matches. A part without its plus sign would be read past the end of `numbers`.
QList<MatchRange> parseMatches(const QString &spec)
{
    QList<MatchRange> matches;
    for (const QString &part : spec.split(u',', Qt::SkipEmptyParts)) {
        const QStringList numbers = part.split(u'+');
        matches.append({numbers[0].toInt(), numbers[1].toInt()});
    }
    return matches;
}

// Every background painted behind the text, as (text position, colour).
QList<std::pair<int, QColor>> paintedBackgrounds(RuvoTextView *view)
{
    QList<std::pair<int, QColor>> painted;
    // Reads the formats laid over the text for display, so a match that reached the inputs but was
    // never painted is missing from the result.
    for (const QTextLayout::FormatRange &range : DisplayFormatLayer::of(view)->formats(0, view->textStorage().size())) {
        if (range.format.hasProperty(QTextFormat::BackgroundBrush))
            painted.append({range.start, range.format.background().color()});
    }
    return painted;
}

} // namespace

class EditorViewTest : public QObject {
    Q_OBJECT

private slots:
    void editsKeepTheFileByteForByte_data();
    void editsKeepTheFileByteForByte();
    void typingWritesOnceAndTheNextUpdateLeavesTheViewAlone();
    void outsideReplacementIsNotWrittenBackAndClearsUndo();
    void replacementKeepsOrResetsThePlace_data();
    void replacementKeepsOrResetsThePlace();
    void savingUnderANameThenReloadingKeepsThePlace();
    void configIsAppliedOnlyWhenSomeFieldChanged_data();
    void configIsAppliedOnlyWhenSomeFieldChanged();
    void tabAtLineStartIsTabWidthSpacesWide();
    void undoAfterShiftRightRestoresInOneStep();
    void lineNumbersShowAndHideTheRuler();
    void matchesArePaintedBehindTheText_data();
    void matchesArePaintedBehindTheText();
    void matchesFollowAnEditThatKeepsTheLength();
    void matchColoursFollowTheAppearance();
    void currentMatchIsRevealedOncePerSearchAndIndex();
    void closingTheFindBarReturnsFocusToTheText();
};

void EditorViewTest::editsKeepTheFileByteForByte_data()
{
    // The rows hold characters that a text document tends to unify, such as the different line
    // breaks and the no-break space. A view that converted one of them would report a changed text
    // after the first key.
    QTest::addColumn<QString>("text");
    QTest::newRow("CRLF") << "first\r\nsecond\r\n\r\nlast\r\n";
    QTest::newRow("no-break space") << "a\u00a0b\nc\u00a0\u00a0d\n";
    QTest::newRow("line separator") << "one\u2028two\nthree";
    QTest::newRow("no final newline") << "one\ntwo";
    QTest::newRow("lone CR") << "mac\rclassic\r";
    QTest::newRow("mixed breaks") << "a\r\nb\nc\rd\u2029e";
}

// Typing a character after the first one and deleting it again must give
// back the very text that was loaded.
void EditorViewTest::editsKeepTheFileByteForByte()
{
    QFETCH(QString, text);
    ShownEditor shown(text, QUrl::fromLocalFile(QStringLiteral("/tmp/file.txt")));
    QVERIFY(shown.exposed);
    QVERIFY(shown.written.isEmpty()); // loading is not an edit

    // Between the first and second character, so "one\ntwo" becomes "oxne\ntwo" and the line
    // breaks themselves are not touched.
    shown.placeCaret(1);
    QTest::keyClick(shown.view(), Qt::Key_X);
    QCOMPARE(shown.written.size(), 1);
    QCOMPARE(shown.written.last(), QString(text).insert(1, u'x'));
    // Completes the loop between the two keys. If it replaced the text or moved the caret,
    // Backspace would remove the wrong character.
    shown.update();

    QTest::keyClick(shown.view(), Qt::Key_Backspace);
    QCOMPARE(shown.written.size(), 2);
    QCOMPARE(shown.written.last(), text);
}

void EditorViewTest::typingWritesOnceAndTheNextUpdateLeavesTheViewAlone()
{
    ShownEditor shown(numberedLines(300));
    QVERIFY(shown.exposed);
    const int position = int(shown.lineStart(150)) + 2;
    shown.placeCaret(position);
    // Ten lines above the caret, so the caret is already in view and typing has no reason to
    // scroll. The position must therefore be the same afterwards.
    shown.view()->scrollToPosition(shown.lineStart(140));
    const qsizetype top = shown.view()->topPosition();
    QVERIFY(top > 0);

    QTest::keyClick(shown.view(), Qt::Key_X);
    QCOMPARE(shown.written.size(), 1);
    QVERIFY(shown.written.last().contains(QStringLiteral("\nlixne 151\n")));

    shown.update();
    QCOMPARE(shown.written.size(), 1);
    QCOMPARE(shown.view()->cursorPosition(), position + 1);
    QCOMPARE(shown.view()->topPosition(), top);
    QVERIFY(shown.view()->isUndoAvailable()); // the text was not replaced
}

void EditorViewTest::outsideReplacementIsNotWrittenBackAndClearsUndo()
{
    ShownEditor shown(QStringLiteral("draft"));
    QVERIFY(shown.exposed);
    shown.placeCaret(5);
    QTest::keyClick(shown.view(), Qt::Key_S);
    QVERIFY(shown.view()->isUndoAvailable());

    // A text the editor neither holds nor reported, as when the document is changed by something
    // other than typing.
    shown.inputs.text = TextStorage(QStringLiteral("from elsewhere"));
    shown.update();
    QCOMPARE(shown.view()->text(), QStringLiteral("from elsewhere"));
    // The one entry is from the key above. Writing the replacement back would make the document
    // look edited by the user.
    QCOMPARE(shown.written.size(), 1);
    // The undo steps describe places in the old text and would damage the new one.
    QVERIFY(!shown.view()->isUndoAvailable());
    // Without a URL there is no telling that this is the same document, so the caret starts again
    // at the top.
    QCOMPARE(shown.view()->cursorPosition(), 0);
}

void EditorViewTest::replacementKeepsOrResetsThePlace_data()
{
    QTest::addColumn<QString>("firstURL"); // empty for an untitled document
    QTest::addColumn<QString>("secondURL");
    QTest::addColumn<int>("secondLines");
    QTest::addColumn<bool>("keepsPlace");

    QTest::newRow("reload of the same file, longer") << "/tmp/a.txt" << "/tmp/a.txt" << 400 << true;
    QTest::newRow("reload of the same file, shorter") << "/tmp/a.txt" << "/tmp/a.txt" << 100 << true;
    QTest::newRow("another file") << "/tmp/a.txt" << "/tmp/b.txt" << 400 << false;
    // Two missing URLs do not count as the same file, so the place is reset.
    QTest::newRow("untitled document receiving text") << "" << "" << 400 << false;
}

void EditorViewTest::replacementKeepsOrResetsThePlace()
{
    QFETCH(QString, firstURL);
    QFETCH(QString, secondURL);
    QFETCH(int, secondLines);
    QFETCH(bool, keepsPlace);
    const auto url = [](const QString &path) { return path.isEmpty() ? std::optional<QUrl>() : QUrl::fromLocalFile(path); };
    // Lines that wrap, so screen lines and lines differ.
    const auto wrappedLines = [](int count) {
        // Lengthens every line but the last, which has no newline to replace.
        return numberedLines(count).replace(u'\n', QStringLiteral(" and some more words").repeated(6) + u'\n');
    };

    ShownEditor shown(wrappedLines(300), url(firstURL));
    QVERIFY(shown.exposed);
    const int caret = int(shown.lineStart(250)) + 3;
    // A selection and not just a caret, so that both of its ends are checked.
    shown.view()->setSelection(caret, caret + 4);
    // The second screen line of line 245 at the top.
    shown.view()->scrollToPosition(shown.lineStart(245));
    // Moves one screen row into the wrapped line. Restoring only the line number would lose this
    // offset, which the check of topPosition() further down detects.
    shown.view()->scrollRows(1);
    const qsizetype topLine = shown.view()->firstVisibleLine();
    QCOMPARE(topLine, 245);

    // "LINE" is as long as "line", so the text differs throughout while the offsets of its lines
    // stay the same.
    shown.inputs.text = TextStorage(wrappedLines(secondLines).replace(QStringLiteral("line"), QStringLiteral("LINE")));
    shown.inputs.documentURL = url(secondURL);
    shown.update();

    const TextSelection selection = shown.view()->selection();
    if (keepsPlace) {
        // With 100 lines the old selection lies beyond the end, so both ends are cut back to the
        // length of the text and the selection is empty.
        const int length = int(shown.inputs.text.size());
        QCOMPARE(selection.start(), std::min(caret, length));
        QCOMPARE(selection.end(), std::min(caret + 4, length));
        if (topLine < secondLines) {
            QCOMPARE(shown.view()->firstVisibleLine(), topLine);
            QVERIFY(shown.view()->topPosition() > shown.lineStart(topLine)); // its second screen line
        } else {
            QCOMPARE(shown.scrollBar()->value(), shown.scrollBar()->maximum());
        }
        QVERIFY(shown.scrollBar()->value() > 0);
    } else {
        QCOMPARE(selection.start(), 0);
        QCOMPARE(selection.end(), 0);
        QCOMPARE(shown.scrollBar()->value(), 0);
    }
    // Neither kind of replacement may come back through the binding.
    QVERIFY(shown.written.isEmpty());
}

void EditorViewTest::savingUnderANameThenReloadingKeepsThePlace()
{
    ShownEditor shown(numberedLines(300));
    QVERIFY(shown.exposed);
    shown.placeCaret(2000);
    shown.view()->scrollToPosition(shown.lineStart(200));
    const qsizetype top = shown.view()->topPosition();
    QVERIFY(top > 0);

    // Save As: the same text, now with a file.
    shown.inputs.documentURL = QUrl::fromLocalFile(QStringLiteral("/tmp/saved.txt"));
    // Equal text means nothing is replaced, but the new URL must still be remembered. Otherwise
    // the reload below would look like a switch to another file and put the caret at the start.
    shown.update();
    QCOMPARE(shown.view()->cursorPosition(), 2000);
    QCOMPARE(shown.view()->topPosition(), top);

    // The file changed on disk and was read again.
    shown.inputs.text = TextStorage(numberedLines(301));
    shown.update();
    QCOMPARE(shown.view()->text(), numberedLines(301));
    QCOMPARE(shown.view()->cursorPosition(), 2000);
    QCOMPARE(shown.view()->topPosition(), top);
}

void EditorViewTest::configIsAppliedOnlyWhenSomeFieldChanged_data()
{
    // The names are matched by the chain of comparisons in the test. The empty name matches none
    // and leaves the configuration as it was.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("applied");
    QTest::newRow("nothing") << "" << false;
    for (const char *field : {"fontNames", "fontSize", "tabWidth", "tabInsertsSpaces", "autoIndent", "syntaxPath",
                              "sidebarExclude"})
        QTest::newRow(field) << field << true;
}

void EditorViewTest::configIsAppliedOnlyWhenSomeFieldChanged()
{
    QFETCH(QString, field);
    QFETCH(bool, applied);

    ShownEditor shown(QStringLiteral("\tindented"));
    QVERIFY(shown.exposed);
    // Starts from the configuration the editor was built with, so the row's field is the only
    // difference.
    RuvoConfig config = shown.inputs.config;
    if (field == u"fontNames")
        config.fontNames = {QStringLiteral("DejaVu Sans Mono")};
    else if (field == u"fontSize")
        config.fontSize = 17;
    else if (field == u"tabWidth")
        config.tabWidth = 7;
    else if (field == u"tabInsertsSpaces")
        config.tabInsertsSpaces = true;
    else if (field == u"autoIndent")
        config.autoIndent = true;
    else if (field == u"syntaxPath")
        config.syntaxPath = QStringLiteral("other.json");
    else if (field == u"sidebarExclude")
        config.sidebarExclude.append(QStringLiteral("build"));

    // Something else changed the font meanwhile; only applying the
    // configuration puts it back.
    const QFont stray(QStringLiteral("DejaVu Serif"), 31);
    shown.view()->setFont(stray);
    shown.inputs.config = config;
    shown.update();

    const QFont configured = resolveFont(config.fontNames, config.fontSize);
    // The configuration is compared as a whole. Even a field that has nothing to do with the font,
    // such as sidebarExclude, has it applied again and removes the stray font, while the row
    // without a change keeps it.
    QCOMPARE(shown.view()->font() == configured, applied);
    // Tab stops are measured in the font the view has at that moment, so the unchanged row expects
    // the stray font with a width of 4.
    QCOMPARE(shown.view()->tabStopDistance(),
             tabStopDistance(applied ? configured : stray, applied ? config.tabWidth : 4));
    QCOMPARE(shown.view()->tabInsertsSpaces(), config.tabInsertsSpaces);
    QCOMPARE(shown.view()->autoIndent(), config.autoIndent);
    QCOMPARE(shown.editor->coordinator().appliedConfig, std::optional(config));
    QVERIFY(shown.written.isEmpty());
}

// In a proportional font too: the stop lies four space widths from the line start.
void EditorViewTest::tabAtLineStartIsTabWidthSpacesWide()
{
    ShownEditor shown;
    QVERIFY(shown.exposed);
    shown.inputs.config.fontNames = {QStringLiteral("DejaVu Sans")};
    shown.inputs.config.tabWidth = 4;
    shown.inputs.text = TextStorage(QStringLiteral("\tx\n    x\n\t\tx\n        x"));
    shown.update();

    const auto xLeft = [&](int line, int column) { return shown.view()->caretRect(shown.lineStart(line) + column).left(); };
    QCOMPARE(xLeft(0, 1), xLeft(1, 4));
    QCOMPARE(xLeft(2, 2), xLeft(3, 8));
    // Rules out a layout in which the tab has no width at all.
    QVERIFY(xLeft(0, 1) > xLeft(0, 0));
}

void EditorViewTest::undoAfterShiftRightRestoresInOneStep()
{
    ShownEditor shown(QStringLiteral("one\r\ntwo\r\n"));
    QVERIFY(shown.exposed);
    shown.view()->selectAll();
    shown.view()->shiftRight();
    QCOMPARE(shown.written.last(), QStringLiteral("\tone\r\n\ttwo\r\n"));
    // Handing the shifted text back must not count as a replacement, which would clear the undo
    // history needed below.
    shown.update();

    shown.view()->undo();
    QCOMPARE(shown.written.last(), QStringLiteral("one\r\ntwo\r\n"));
    // Both lines were shifted in one undo step: a separate step per line would leave one available
    // here.
    QVERIFY(!shown.view()->isUndoAvailable());
}

void EditorViewTest::lineNumbersShowAndHideTheRuler()
{
    ShownEditor shown(numberedLines(5));
    QVERIFY(shown.exposed);
    LineNumberRulerView *ruler = shown.editor->scrollView()->ruler();
    // Taken before the ruler appears, so the later widths can be checked against it.
    const int fullWidth = shown.view()->viewport()->width();

    shown.inputs.showLineNumbers = true;
    shown.update();
    QVERIFY(ruler->isVisible());
    // The thickness may be fractional. Rounding the margin up keeps the ruler from reaching into
    // the text.
    QCOMPARE(shown.view()->leftViewportMargin(), int(std::ceil(ruler->ruleThickness())));
    QCOMPARE(shown.view()->viewport()->width(), fullWidth - shown.view()->leftViewportMargin());
    const qreal fewLines = ruler->ruleThickness();

    shown.inputs.showLineNumbers = false;
    shown.update();
    QVERIFY(!ruler->isVisible());
    QCOMPARE(shown.view()->leftViewportMargin(), 0);
    QCOMPARE(shown.view()->viewport()->width(), fullWidth);

    // Lines added while hidden: the ruler comes back wide enough for them.
    shown.inputs.text = TextStorage(numberedLines(100000));
    shown.update();
    shown.inputs.showLineNumbers = true;
    shown.update();
    QVERIFY(ruler->ruleThickness() > fewLines);
    QCOMPARE(shown.view()->leftViewportMargin(), int(std::ceil(ruler->ruleThickness())));
}

void EditorViewTest::matchesArePaintedBehindTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("matches"); // "start+length,…" in the text's units
    QTest::addColumn<int>("current");     // -1: none
    QTest::addColumn<QList<int>>("viewStarts");
    QTest::addColumn<QString>("colours"); // per painted match: o(range) or y(ellow)

    QTest::newRow("current orange, others yellow") << "foo FOO fOo" << "0+3,4+3,8+3" << 1 << QList<int>{0, 4, 8}
                                                   << "yoy";
    QTest::newRow("no current match") << "foo FOO fOo" << "0+3,4+3,8+3" << -1 << QList<int>{0, 4, 8} << "yyy";
    // The second match starts at 4 in a text of length 3 and is not painted. The current index
    // still means that match, so the remaining one is yellow and does not become current.
    QTest::newRow("match beyond a shortened text") << "foo" << "0+3,4+3" << 1 << QList<int>{0} << "y";
    // CRLF counts as two units, so a line "ab" takes up four and the matches start at 0, 4 and 8.
    QTest::newRow("CRLF text") << "ab\r\nab\r\nab" << "0+2,4+2,8+2" << 2 << QList<int>{0, 4, 8} << "yyo";
}

void EditorViewTest::matchesArePaintedBehindTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, matches);
    QFETCH(int, current);
    QFETCH(QList<int>, viewStarts);
    QFETCH(QString, colours);

    ShownEditor shown(text);
    QVERIFY(shown.exposed);
    shown.inputs.isSearchVisible = true;
    shown.inputs.matches = parseMatches(matches);
    // A negative number leaves the index empty, which means no current match.
    if (current >= 0)
        shown.inputs.currentMatchIndex = current;
    shown.update();

    const QColor orange = MacEditorView::currentMatchColor(shown.view()->palette());
    const QColor yellow = MacEditorView::otherMatchColor(shown.view()->palette());
    QCOMPARE(orange.alphaF(), 1.0f);
    // A QColor stores its alpha as an integer, so 0.6 comes back only approximately.
    QVERIFY(qAbs(yellow.alphaF() - 0.6f) < 0.01f);

    const auto painted = paintedBackgrounds(shown.view());
    // Comes before the loop, which uses the same index for the painted ranges and the expected
    // values.
    QCOMPARE(painted.size(), viewStarts.size());
    for (qsizetype i = 0; i < painted.size(); ++i) {
        QCOMPARE(painted[i].first, viewStarts[i]);
        QCOMPARE(painted[i].second, colours[i] == u'o' ? orange : yellow);
    }
    QCOMPARE(shown.view()->text(), text);
    QVERIFY(shown.written.isEmpty()); // display only
}

// The matches shown move with the user's edit at once, though it keeps the
// text's length, and the current one keeps its colour; the matches then
// found in the new text replace them.
void EditorViewTest::matchesFollowAnEditThatKeepsTheLength()
{
    ShownEditor shown(QStringLiteral("quartz quartz quartz"));
    QVERIFY(shown.exposed);
    shown.inputs.isSearchVisible = true;
    shown.inputs.matches = parseMatches(QStringLiteral("0+6,7+6,14+6"));
    shown.inputs.currentMatchIndex = 1;
    shown.update();
    const QColor orange = MacEditorView::currentMatchColor(shown.view()->palette());
    const QColor yellow = MacEditorView::otherMatchColor(shown.view()->palette());

    shown.view()->setSelection(0, 6);
    shown.view()->insertText(QStringLiteral("QUARTX"));
    QCOMPARE(shown.view()->textStorage().size(), 20);
    using Painted = QList<std::pair<int, QColor>>;
    QCOMPARE(paintedBackgrounds(shown.view()), (Painted{{7, orange}, {14, yellow}}));

    shown.inputs.matches = parseMatches(QStringLiteral("7+6,14+6"));
    shown.inputs.currentMatchIndex = 0;
    shown.update();
    QCOMPARE(paintedBackgrounds(shown.view()), (Painted{{7, orange}, {14, yellow}}));
    // and again for the text before the edit, given back by an undo
    shown.view()->undo();
    shown.inputs.matches = parseMatches(QStringLiteral("0+6,7+6,14+6"));
    shown.inputs.currentMatchIndex = 1;
    shown.update();
    QCOMPARE(paintedBackgrounds(shown.view()), (Painted{{0, yellow}, {7, orange}, {14, yellow}}));
}

void EditorViewTest::matchColoursFollowTheAppearance()
{
    ShownEditor shown(QStringLiteral("one two one"));
    QVERIFY(shown.exposed);
    shown.inputs.matches = {{0, 3}, {8, 3}};
    shown.inputs.currentMatchIndex = 0;
    shown.update();
    const QColor lightCurrent = paintedBackgrounds(shown.view()).first().second;

    QPalette dark = shown.window.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    // There is no update() after this: the view has to repaint its matches when the inherited
    // palette changes.
    shown.window.setPalette(dark);
    const auto painted = paintedBackgrounds(shown.view());
    QCOMPARE(painted.size(), 2);
    QCOMPARE(painted[0].second, MacEditorView::currentMatchColor(dark));
    QCOMPARE(painted[1].second, MacEditorView::otherMatchColor(dark));
    // The checks above compare with colours computed from the dark palette. This one makes sure
    // the picture differs from the light one.
    QVERIFY(painted[0].second != lightCurrent);
}

void EditorViewTest::currentMatchIsRevealedOncePerSearchAndIndex()
{
    // Lines that wrap, so a match's screen line is not its text line.
    ShownEditor shown(numberedLines(400).replace(u'\n', QStringLiteral(" lorem ipsum dolor sit amet").repeated(6) + u'\n'));
    QVERIFY(shown.exposed);
    const QString text = shown.inputs.text.toString();
    const qsizetype first = text.indexOf(QStringLiteral("line 300 "));
    const qsizetype second = text.indexOf(QStringLiteral("line 350 "));
    shown.inputs.isSearchVisible = true;
    shown.inputs.searchString = QStringLiteral("line 3");
    shown.inputs.matches = {{first, 6}, {second, 6}};
    shown.inputs.currentMatchIndex = 0;

    const auto matchRect = [&](qsizetype position) {
        const QRect start = shown.view()->caretRect(position).toAlignedRect();
        return start.united(shown.view()->caretRect(position + 6).toAlignedRect());
    };
    // A revealed match keeps 80 of context above or below it; scrolling goes
    // by whole lines, so the margin is kept to within one.
    constexpr int margin = 80;
    const auto matchVisibleWithMargin = [&](qsizetype position) {
        const QRect rect = matchRect(position);
        const int height = shown.view()->viewport()->height();
        return rect.top() >= 0 && rect.bottom() <= height
               && (rect.top() >= margin - rect.height() || rect.bottom() <= height - margin + rect.height());
    };

    shown.update();
    QVERIFY(matchVisibleWithMargin(first));
    // Scrolled down to it: the margin is below the match.
    const QRect revealed = matchRect(first);
    QVERIFY(revealed.bottom() + margin <= shown.view()->viewport()->height() + revealed.height());
    QCOMPARE(shown.view()->cursorPosition(), 0); // the selection stays

    // The user scrolls away; the same match is not forced back into view.
    shown.scrollBar()->setValue(0);
    shown.update();
    QCOMPARE(shown.scrollBar()->value(), 0);

    shown.inputs.currentMatchIndex = 1;
    shown.update();
    QVERIFY(matchVisibleWithMargin(second));

    shown.scrollBar()->setValue(0);
    shown.inputs.searchString = QStringLiteral("line 3 "); // a new search, the same index
    shown.update();
    QVERIFY(matchVisibleWithMargin(second));

    shown.scrollBar()->setValue(0);
    shown.inputs.currentMatchIndex.reset(); // no current match forgets the last one
    shown.update();
    shown.inputs.currentMatchIndex = 1;
    shown.update();
    QVERIFY(matchVisibleWithMargin(second));
}

void EditorViewTest::closingTheFindBarReturnsFocusToTheText()
{
    ShownEditor shown(QStringLiteral("text"));
    QVERIFY(shown.exposed);
    auto *field = new QLineEdit(&shown.window);
    shown.window.layout()->addWidget(field);
    field->show();

    // The find bar stays hidden: the focus is left where it is.
    field->setFocus();
    shown.update();
    // Gives a queued change of focus time to happen, since the check is that none does.
    QTest::qWait(20);
    // Asks the window for its focus widget and not the application, so the test does not depend on
    // the window being active.
    QCOMPARE(shown.window.focusWidget(), field);

    shown.inputs.isSearchVisible = true;
    shown.update();
    QTest::qWait(20);
    QCOMPARE(shown.window.focusWidget(), field);

    // Only the step from visible to hidden moves the focus. The first update() above had a hidden
    // bar too and left the field alone.
    shown.inputs.isSearchVisible = false;
    shown.update();
    QTRY_COMPARE(shown.window.focusWidget(), shown.view());
}

QTEST_MAIN(EditorViewTest)
#include "tst_editorview.moc"
