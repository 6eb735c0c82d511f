// A line longer than a layout piece is laid out in pieces cut at grapheme
// boundaries; at every seam the view must behave as inside a piece.
#include "editor/EditorScrollView.h"
#include "editor/RuvoTextView.h"
#include "editor/TextLayoutCache.h"

#include "ShownEditor.h"

#include <QFontDatabase>
#include <QStyleHints>
#include <QTest>

using namespace ruvo;
using ruvo::test::ShownEditor;

class TestLongLines : public QObject {
    Q_OBJECT

private slots:
    void seams_data();
    void seams();
    void rulerNumbersALongLineOnce();
};

void TestLongLines::seams_data()
{
    QTest::addColumn<QString>("cluster"); // what straddles the cut
    QTest::addColumn<int>("before");      // its units before the cut
    QTest::newRow("letter") << QStringLiteral("x") << 0;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << 1;
    QTest::newRow("joined emoji") << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467") << 5;
    QTest::newRow("combining marks") << QStringLiteral("e\u0301\u0323") << 2;
}

// A cluster astride unit 2048 of a line three pieces long: the caret steps
// over it, Up and Down cross the seam between piece rows, a click and typing
// at the seam and a selection across it act on the text where they appear.
void TestLongLines::seams()
{
    QFETCH(QString, cluster);
    QFETCH(int, before);
    constexpr qsizetype cut = TextLayoutCache::kPieceUnits;
    const qsizetype start = cut - before;
    const qsizetype end = start + cluster.size();
    const QString line = QString(start, u'a') + cluster + QString(3 * cut - end, u'b');
    const QString text = QStringLiteral("first\n") + line + QStringLiteral("\nlast");
    const qsizetype lineStart = 6;

    ShownEditor editor(ShownEditor::viewOnly, {}, QSize(500, 400));
    QVERIFY(editor.exposed);
    RuvoTextView *view = editor.view();
    view->setEditorFont(QFontDatabase::font(QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Book"), 11));
    view->replaceText(text);
    view->setFocus();

    // The caret never stops inside the cluster.
    view->setCursorPosition(lineStart + start);
    view->scrollToPosition(lineStart + start);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->cursorPosition(), lineStart + end);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->cursorPosition(), lineStart + start);

    // Up from the row after the seam reaches the row holding the cluster's
    // start, Down comes back.
    const QRectF clusterRow = view->rowRect(lineStart + start);
    const qsizetype below = view->positionAt(QPointF(clusterRow.left() + 40, clusterRow.bottom() + clusterRow.height() / 2));
    QVERIFY(below > lineStart + end);
    view->setCursorPosition(below);
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->rowRect(view->cursorPosition()).top(), clusterRow.top());
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->cursorPosition(), below);

    // A click just right of where the caret stands before the cluster lands
    // before it, and just right of where it stands after the cluster, after it.
    for (const qsizetype position : {lineStart + start, lineStart + end}) {
        const QRectF caret = view->caretRect(position);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPointF(caret.left() + 1, caret.center().y()).toPoint());
        QCOMPARE(view->cursorPosition(), position);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50); // not a double click
    }
    // And on the cluster's right half (where it is not the last on its row), after it.
    const QRectF beforeCluster = view->caretRect(lineStart + start);
    const QRectF afterCluster = view->caretRect(lineStart + end);
    if (afterCluster.top() == beforeCluster.top()) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPointF(afterCluster.left() - 1, afterCluster.center().y()).toPoint());
        QCOMPARE(view->cursorPosition(), lineStart + end);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    }

    // Typing at the seam.
    QTest::keyClicks(view, QStringLiteral("Z"));
    QCOMPARE(view->text(), QStringLiteral("first\n") + line.left(end) + u'Z' + line.mid(end) + QStringLiteral("\nlast"));
    QCOMPARE(view->cursorPosition(), lineStart + end + 1);
    QVERIFY(view->caretRect(lineStart + end + 1).left() > view->caretRect(lineStart + end).left()
            || view->caretRect(lineStart + end + 1).top() > view->caretRect(lineStart + end).top());

    // A selection made with the keys across the seam.
    view->setCursorPosition(lineStart + start - 2);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), QStringLiteral("aa") + cluster + QStringLiteral("Z"));
}

// One number for a line however many pieces and rows it has.
void TestLongLines::rulerNumbersALongLineOnce()
{
    ShownEditor editor(ShownEditor::viewOnly, {}, QSize(500, 2000));
    QVERIFY(editor.exposed);
    editor.scrollView()->setRulersVisible(true);
    RuvoTextView *view = editor.view();
    view->setEditorFont(QFontDatabase::font(QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Book"), 8));
    // Three pieces, some eighty rows: all in view.
    view->replaceText(QStringLiteral("one\n") + QString(3 * TextLayoutCache::kPieceUnits, u'w') + QStringLiteral("\nthree"));
    const QList<RuvoTextView::VisibleLine> shown = view->visibleLines();
    QList<qsizetype> numbers;
    for (const RuvoTextView::VisibleLine &line : shown)
        numbers << line.number;
    QCOMPARE(numbers, (QList<qsizetype>{0, 1, 2}));
    QVERIFY(shown[2].top - shown[1].top > 10 * shown[1].height);
}

QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
