// What a person sees of the text view on a real X server: clicks sent by
// xdotool at the painted centre of a line land on that line, the ruler's
// numbers sit beside their lines, and the caret on an empty line is as tall as
// the line. Everything is measured in a screenshot, in device pixels, so it
// holds at any QT_SCALE_FACTOR. Run by run_on_x.sh (needs xvfb-run, xdotool).
#include "editor/EditorScrollView.h"
#include "editor/LineNumberRulerView.h"
#include "editor/RuvoTextView.h"

#include <QApplication>
#include <QFontInfo>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>

#include <cmath>

using namespace ruvo;

namespace {

// A run of pixel rows holding ink, in device pixels of the screenshot.
struct Band {
    int top;
    int bottom; // inclusive
    qreal centre() const { return (top + bottom) / 2.0; }
    int height() const { return bottom - top + 1; }
};

bool isInk(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background))
               + std::abs(qBlue(pixel) - qBlue(background))
           > 120;
}

// The bands of ink in `area`, top to bottom; only those wholly inside it.
QList<Band> inkBands(const QImage &image, const QRect &area, QRgb background)
{
    QList<Band> bands;
    std::optional<Band> open;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = isInk(image.pixel(x, y), background);
        if (ink && !open)
            open = Band{y, y};
        else if (ink)
            open->bottom = y;
        else if (open) {
            if (open->top > area.top())
                bands.append(*open);
            open.reset();
        }
    }
    return bands;
}

// Lines without descenders, so each line's ink centre is its letters' centre,
// as for the ruler's digits.
QString lines(int count, int emptyLine = -1, const QString &indent = {})
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << (i == emptyLine ? QString() : indent + QStringLiteral("%1 HELLO WORLD").arg(i + 1, 4, 10, QLatin1Char('0')));
    return lines.join(u'\n');
}

void settle()
{
    QCoreApplication::processEvents();
    QTest::qWait(150);
}

} // namespace

class TestTextGeometry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clicksLandOnPaintedLines_data() { fonts(); }
    void clicksLandOnPaintedLines();
    void rulerNumbersSitBesideTheirLines_data() { fonts(); }
    void rulerNumbersSitBesideTheirLines();
    void caretOnEmptyLineIsLineHigh_data() { fonts(); }
    void caretOnEmptyLineIsLineHigh();
    void tripleClickSelectsLines_data();
    void tripleClickSelectsLines();

private:
    void showEditor(const QString &text);
    QImage grab();
    // A widget's rectangle in the screenshot's device pixels.
    QRect deviceRect(QWidget *widget, QRect rect) const;
    QPoint devicePoint(QWidget *widget, QPointF point) const;
    void click(QPoint devicePoint);
    void xdotool(const QStringList &arguments);
    QList<Band> lineBands(qsizetype firstLine);
    // Fonts whose line height is not a whole number of pixels.
    static void fonts();

    std::unique_ptr<EditorScrollView> m_editor;
    qreal m_ratio = 1;
    QImage m_shot; // the latest screenshot
};

void TestTextGeometry::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server: run by run_on_x.sh");
    // A steady caret, so a screenshot always shows it.
    QApplication::setCursorFlashTime(0);
}

void TestTextGeometry::init()
{
    QFETCH(QString, family);
    QFETCH(qreal, pointSize);
    m_editor = std::make_unique<EditorScrollView>();
    QFont font(family);
    font.setPointSizeF(pointSize);
    m_editor->textView()->setEditorFont(font);
    QCOMPARE(QFontInfo(m_editor->textView()->font()).family(), family);
    // Only a fractional line height tells one pitch from another.
    const qreal spacing = QFontMetricsF(m_editor->textView()->font()).lineSpacing();
    QVERIFY2(std::abs(spacing - std::round(spacing)) > 0.05, qPrintable(QString::number(spacing)));
    m_editor->setRulersVisible(true);
    // A tall view, within the screen at any scale.
    m_editor->setGeometry(0, 0, 700, std::min(1000, m_editor->screen()->availableGeometry().height()));
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
}

void TestTextGeometry::cleanup()
{
    m_editor.reset();
}

void TestTextGeometry::fonts()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("sans 14") << QStringLiteral("DejaVu Sans") << qreal(14);
    QTest::newRow("mono 15") << QStringLiteral("DejaVu Sans Mono") << qreal(15);
    QTest::newRow("serif 13") << QStringLiteral("Liberation Serif") << qreal(13);
}

void TestTextGeometry::showEditor(const QString &text)
{
    RuvoTextView *view = m_editor->textView();
    view->replaceText(text);
    settle();
    m_ratio = m_editor->devicePixelRatioF();
}

// The screen as X shows it; kept in $RUVO_SCREENSHOTS when that names a folder.
QImage TestTextGeometry::grab()
{
    settle();
    const QImage shot = m_editor->screen()->grabWindow(0).toImage();
    if (const QString folder = qEnvironmentVariable("RUVO_SCREENSHOTS"); !folder.isEmpty()) {
        static int count = 0;
        shot.save(QStringLiteral("%1/%2-%3-%4.png")
                      .arg(folder, QString::fromLatin1(QTest::currentTestFunction()),
                           QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                      .arg(++count));
    }
    return shot;
}

QRect TestTextGeometry::deviceRect(QWidget *widget, QRect rect) const
{
    const QPoint topLeft = devicePoint(widget, rect.topLeft());
    const QPoint bottomRight = devicePoint(widget, QPointF(rect.right() + 1, rect.bottom() + 1));
    return QRect(topLeft, bottomRight - QPoint(1, 1));
}

QPoint TestTextGeometry::devicePoint(QWidget *widget, QPointF point) const
{
    const QPointF global = widget->mapToGlobal(point);
    return QPoint(int(std::lround(global.x() * m_ratio)), int(std::lround(global.y() * m_ratio)));
}

void TestTextGeometry::xdotool(const QStringList &arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
    settle();
}

void TestTextGeometry::click(QPoint point)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
             QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The bands of ink of the lines in view, with the first of `firstLine` at the top.
QList<Band> TestTextGeometry::lineBands(qsizetype firstLine)
{
    RuvoTextView *view = m_editor->textView();
    view->scrollToPosition(view->textStorage().lineStart(firstLine));
    if (view->firstVisibleLine() != firstLine)
        return {};
    m_shot = grab();
    return inkBands(m_shot, deviceRect(view->viewport(), view->viewport()->rect()),
                    view->palette().color(QPalette::Base).rgb());
}

// A click at the centre of a painted line near the top, the middle and the
// bottom puts the caret on it, at the top of the text and further down.
void TestTextGeometry::clicksLandOnPaintedLines()
{
    showEditor(lines(3000));
    RuvoTextView *view = m_editor->textView();
    // No caret among the lines measured.
    view->clearFocus();
    for (const qsizetype firstLine : {0, 1000}) {
        const QList<Band> text = lineBands(firstLine);
        QVERIFY2(text.size() > 20, qPrintable(QString::number(text.size())));
        const int x = deviceRect(view->viewport(), view->viewport()->rect()).left() + int(60 * m_ratio);
        const qsizetype last = text.size() - 1;
        for (qsizetype row : {qsizetype(0), qsizetype(1), qsizetype(19), qsizetype(39), last / 2, last - 1, last}) {
            if (row > last)
                continue;
            click(QPoint(x, int(std::lround(text[row].centre()))));
            QCOMPARE(view->textStorage().lineAt(view->cursorPosition()), firstLine + row);
        }
        view->clearFocus();
    }
}

// Every ruler number is centred on its line's ink, at the top of the text
// and further down.
void TestTextGeometry::rulerNumbersSitBesideTheirLines()
{
    showEditor(lines(3000));
    RuvoTextView *view = m_editor->textView();
    view->clearFocus();
    for (const qsizetype firstLine : {0, 1000}) {
        const QList<Band> text = lineBands(firstLine);
        QVERIFY2(text.size() > 20, qPrintable(QString::number(text.size())));
        QRect rulerArea = deviceRect(m_editor->ruler(), m_editor->ruler()->rect());
        rulerArea.setBottom(deviceRect(view->viewport(), view->viewport()->rect()).bottom());
        const QList<Band> ruler = inkBands(m_shot, rulerArea, view->palette().color(QPalette::Base).rgb());
        const qreal tolerance = 2 * std::max<qreal>(1, m_ratio);
        for (qsizetype i = 0; i < std::min(text.size(), ruler.size()); ++i) {
            QVERIFY2(std::abs(text[i].centre() - ruler[i].centre()) <= tolerance,
                     qPrintable(QStringLiteral("line %1: ink centre %2, number centre %3")
                                    .arg(firstLine + i + 1)
                                    .arg(text[i].centre())
                                    .arg(ruler[i].centre())));
        }
        QVERIFY2(std::abs(text.size() - ruler.size()) <= 1,
                 qPrintable(QStringLiteral("%1 lines, %2 numbers").arg(text.size()).arg(ruler.size())));
    }
}

void TestTextGeometry::caretOnEmptyLineIsLineHigh()
{
    // The lines are indented, so the caret at the start of the empty line is
    // the only ink in the first columns.
    const int empty = 12;
    showEditor(lines(40, empty, QStringLiteral("        ")));
    RuvoTextView *view = m_editor->textView();
    view->setCursorPosition(view->textStorage().lineStart(empty));
    m_editor->activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());

    const QImage shot = grab();
    const QRgb background = view->palette().color(QPalette::Base).rgb();
    QWidget *viewport = view->viewport();
    // The caret is a band of its own in its column, between the lines
    // before and after the empty one.
    const QRectF caret = view->cursorRect();
    const QRect caretColumn = deviceRect(viewport, QRect(int(caret.left()) - 2, 0, 5, viewport->height()));
    const QList<Band> caretBands = inkBands(shot, caretColumn, background);
    QCOMPARE(caretBands.size(), 1);
    QRect textArea = deviceRect(viewport, viewport->rect());
    textArea.setLeft(caretColumn.right() + 1);
    const QList<Band> text = inkBands(shot, textArea, background);
    QVERIFY(text.size() > empty + 2);
    const qreal lineHeight = (text[empty].centre() - text[0].centre()) / (empty + 1);
    QVERIFY2(std::abs(caretBands[0].height() - lineHeight) <= 1.5 * std::max<qreal>(1, m_ratio),
             qPrintable(QStringLiteral("caret %1 px high, lines %2 px apart").arg(caretBands[0].height()).arg(lineHeight)));
    QVERIFY(caretBands[0].top > text[empty - 1].bottom);
    QVERIFY(caretBands[0].bottom < text[empty].top);
}

void TestTextGeometry::tripleClickSelectsLines_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("sans 14") << QStringLiteral("DejaVu Sans") << qreal(14);
}

// A third click selects the whole line with its break; dragging on extends
// the selection by whole lines, down or up.
void TestTextGeometry::tripleClickSelectsLines()
{
    showEditor(lines(60));
    RuvoTextView *view = m_editor->textView();
    const TextStorage &text = view->textStorage();
    const QRect textArea = deviceRect(view->viewport(), view->viewport()->rect());
    const auto rowCentre = [&](qsizetype line) {
        const QRectF row = view->rowRect(text.lineStart(line));
        return devicePoint(view->viewport(), QPointF(60, row.center().y()));
    };
    const auto press = [&](QPoint at, int clicks) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                 QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                 QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    };
    QVERIFY(textArea.contains(rowCentre(20)));

    press(rowCentre(10), 3);
    QCOMPARE(view->selection().start(), text.lineStart(10));
    QCOMPARE(view->selection().end(), text.lineStart(11));
    QCOMPARE(view->selectedText(), text.mid(text.lineStart(10), text.lineStart(11) - text.lineStart(10)));

    // Two clicks, then the third held down and dragged.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    press(rowCentre(10), 2);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    const QPoint down = rowCentre(13);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(down.x()), QString::number(down.y())});
    QCOMPARE(view->selection().anchor, text.lineStart(10));
    QCOMPARE(view->selection().position, text.lineStart(14));
    const QPoint up = rowCentre(7);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(up.x()), QString::number(up.y())});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QCOMPARE(view->selection().anchor, text.lineStart(11));
    QCOMPARE(view->selection().position, text.lineStart(7));
}

QTEST_MAIN(TestTextGeometry)
#include "tst_textgeometry.moc"
