#include "markdown/MarkdownPreviewView.h"
#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <QTimer>
#include <QVBoxLayout>

using namespace ruvo;

namespace {

// The longest time the window takes to answer a key while `work` runs and
// until `settled` holds: a key is posted every few milliseconds, and the
// longest wait between two keys arriving is what a typing person would feel.
template<typename Work, typename Settled>
qint64 longestKeyWait(QLineEdit &field, Work work, Settled settled, int patienceMs)
{
    QElapsedTimer clock;
    qint64 lastArrival = -1;
    qint64 longest = 0;
    struct Filter : QObject {
        std::function<void()> onKey;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                onKey();
            return false;
        }
    } filter;
    filter.onKey = [&] {
        const qint64 now = clock.elapsed();
        if (lastArrival >= 0)
            longest = std::max(longest, now - lastArrival);
        lastArrival = now;
    };
    field.installEventFilter(&filter);
    QTimer typist;
    typist.setInterval(5);
    QObject::connect(&typist, &QTimer::timeout, &field, [&] {
        QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    });
    clock.start();
    typist.start();
    (void)QTest::qWaitFor([&] { return lastArrival >= 0; }, 1000);
    work();
    (void)QTest::qWaitFor(settled, patienceMs);
    // The layout goes on in steps after the document is shown.
    QTest::qWait(300);
    typist.stop();
    field.removeEventFilter(&filter);
    return longest;
}

int largestTableCells(QTextDocument &document)
{
    int largest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (auto *table = qobject_cast<QTextTable *>(document.frameAt(block.position())))
            largest = std::max(largest, table->rows() * table->columns());
    }
    return largest;
}

int deepestFrame(QTextDocument &document)
{
    int deepest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        int depth = 0;
        for (QTextFrame *frame = document.frameAt(block.position()); frame; frame = frame->parentFrame())
            ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

int longestBlock(QTextDocument &document)
{
    int longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length());
    return longest;
}

} // namespace

class TestPreviewResponse : public QObject {
    Q_OBJECT

private slots:
    void keysAnswerWhileHostileDocumentsBuild_data();
    void keysAnswerWhileHostileDocumentsBuild();
    void keysAnswerWhileManyMatchesAreFound();
    void quotesPastTwoLevelsAreIndented();
    void theLastTextWinsAndAClosedViewTakesNothing();
};

void TestPreviewResponse::keysAnswerWhileHostileDocumentsBuild_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("lastText"); // shown somewhere, in whatever form
    QTest::addColumn<bool>("offThread");     // short texts are built on the spot

    QString quotes;
    for (int depth = 1; depth <= 16; ++depth)
        quotes += QString(depth, u'>') + QStringLiteral(" level %1\n").arg(depth);
    QTest::newRow("16 nested quotes") << quotes << QStringLiteral("level 16") << false;

    QString staircase;
    for (int depth = 1; depth <= 2000; ++depth)
        staircase += QString(depth, u'>') + QStringLiteral(" step %1\n").arg(depth);
    QTest::newRow("2,000-line quote staircase") << staircase << QStringLiteral("step 2000") << true;

    QString rows = QStringLiteral("| a | b | c |\n|---|---|---|\n");
    for (int row = 0; row < 50'000; ++row)
        rows += QStringLiteral("| %1 | two | three |\n").arg(row);
    QTest::newRow("50,000-row table") << rows << QStringLiteral("49999 | two | three") << true;

    QString htmlRows = QStringLiteral("<table>\n<tr><th>a</th><th>b</th></tr>\n");
    for (int row = 0; row < 50'000; ++row)
        htmlRows += QStringLiteral("<tr><td>%1</td><td>two</td></tr>\n").arg(row);
    QTest::newRow("50,000-row HTML table") << htmlRows + QStringLiteral("</table>\n") << QStringLiteral("49999 | two") << true;

    QString header = QStringLiteral("|");
    QString rule = QStringLiteral("|");
    QString cells = QStringLiteral("|");
    for (int column = 0; column < 5000; ++column) {
        header += QStringLiteral(" h%1 |").arg(column);
        rule += QStringLiteral("---|");
        cells += QStringLiteral(" c%1 |").arg(column);
    }
    QTest::newRow("5,000-column table") << header + u'\n' + rule + u'\n' + cells + u'\n' << QStringLiteral("c4999") << true;

    // Runs of every length up to some thousands, none closed.
    QString backticks;
    for (int run = 1; backticks.size() < 4'500'000; ++run)
        backticks += QString(run, u'`') + u' ';
    backticks += QStringLiteral("end");
    QTest::newRow("4.5 MB paragraph of backtick runs") << backticks << QStringLiteral("end") << true;
}

void TestPreviewResponse::keysAnswerWhileHostileDocumentsBuild()
{
    QFETCH(QString, markdown);
    QFETCH(QString, lastText);
    QFETCH(bool, offThread);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *preview = new MarkdownPreviewView({});
    layout->addWidget(field);
    layout->addWidget(preview);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    preview->updateView({QStringLiteral("# Before"), std::nullopt});

    QSignalSpy rendered(preview, &MarkdownPreviewView::rendered);
    bool renderedOnTheSpot = false;
    const qint64 longest = longestKeyWait(*field, [&] {
        preview->updateView({markdown, std::nullopt});
        renderedOnTheSpot = !rendered.isEmpty();
    }, [&] { return !rendered.isEmpty(); }, 120'000);
    QCOMPARE(rendered.count(), 1);
    qInfo("longest wait for a key: %lld ms", longest);

    // Built off the UI thread, in a form whose layout is cheap, and complete.
    QCOMPARE(renderedOnTheSpot, !offThread);
    QTextDocument &document = *preview->document();
    QVERIFY(document.toPlainText().contains(lastText));
    QVERIFY(largestTableCells(document) <= 600);
    QVERIFY(deepestFrame(document) <= 3);
    QVERIFY(longestBlock(document) <= 64 * 1024);
    // Answering within 100 ms is measured in an optimised build (bench_hostilemarkdown); this
    // build has sanitizers, several times slower, so the bound here only catches a freeze.
    QVERIFY2(longest < 1000, qPrintable(QStringLiteral("%1 ms").arg(longest)));
}

// One letter in the find bar over a paragraph of 100,000 matches.
void TestPreviewResponse::keysAnswerWhileManyMatchesAreFound()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *preview = new MarkdownPreviewView({});
    layout->addWidget(field);
    layout->addWidget(preview);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy rendered(preview, &MarkdownPreviewView::rendered);
    preview->updateView({QStringLiteral("ab ").repeated(100'000), std::nullopt});
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 60'000);

    const qint64 longest = longestKeyWait(*field, [&] {
        preview->setSearch({QStringLiteral("a"), 50'000, Qt::red, Qt::yellow, {}});
    }, [] { return true; }, 0);
    qInfo("longest wait for a key: %lld ms", longest);
    QCOMPARE(preview->matchEmphasis().matches().size(), 100'000);
    QCOMPARE(preview->matchEmphasis().current(), 50'000);
    QVERIFY2(longest < 1000, qPrintable(QStringLiteral("%1 ms").arg(longest)));
}

void TestPreviewResponse::quotesPastTwoLevelsAreIndented()
{
    const auto document = renderMarkdown(QStringLiteral("> a\n>> b\n>>> c\n>>>> d\n"), {});
    QTextBlock block = document->begin();
    QMap<QString, std::pair<int, qreal>> placed; // frames around each line, its left margin
    for (; block.isValid(); block = block.next()) {
        int frames = 0;
        for (QTextFrame *frame = document->frameAt(block.position()); frame != document->rootFrame(); frame = frame->parentFrame())
            ++frames;
        placed.insert(block.text(), {frames, block.blockFormat().leftMargin()});
    }
    QCOMPARE(placed.value(QStringLiteral("a")).first, 1);
    QCOMPARE(placed.value(QStringLiteral("b")).first, 2);
    QCOMPARE(placed.value(QStringLiteral("c")).first, 2);
    QCOMPARE(placed.value(QStringLiteral("d")).first, 2);
    QCOMPARE(placed.value(QStringLiteral("b")).second, 0.0);
    QVERIFY(placed.value(QStringLiteral("c")).second > 0);
    QCOMPARE(placed.value(QStringLiteral("d")).second, 2 * placed.value(QStringLiteral("c")).second);
}

// Texts long enough to be built off the UI thread, changed while they build.
void TestPreviewResponse::theLastTextWinsAndAClosedViewTakesNothing()
{
    const auto longText = [](const QString &word) { return (word + u' ').repeated(20'000); };
    {
        MarkdownPreviewView preview({});
        QSignalSpy rendered(&preview, &MarkdownPreviewView::rendered);
        preview.updateView({longText(QStringLiteral("first")), std::nullopt});
        preview.updateView({longText(QStringLiteral("second")), std::nullopt});
        preview.updateView({longText(QStringLiteral("third")), std::nullopt});
        QTRY_VERIFY_WITH_TIMEOUT(preview.document()->toPlainText().startsWith(QStringLiteral("third")), 30'000);
        QTest::qWait(200);
        QVERIFY(preview.document()->toPlainText().startsWith(QStringLiteral("third")));
        // The first build is shown when it ends, the second never, the third last.
        QCOMPARE(rendered.count(), 2);
        // A short text is shown at once, and a longer one still building is dropped.
        preview.updateView({longText(QStringLiteral("fourth")), std::nullopt});
        preview.updateView({QStringLiteral("short"), std::nullopt});
        QCOMPARE(preview.document()->toPlainText(), QStringLiteral("short"));
        QTest::qWait(500);
        QCOMPARE(preview.document()->toPlainText(), QStringLiteral("short"));
    }
    {
        // Closed while its build runs: the result finds nobody.
        auto preview = std::make_unique<MarkdownPreviewView>(MarkdownPreviewView::OpenTextFile{});
        preview->updateView({longText(QStringLiteral("gone")), std::nullopt});
        preview.reset();
        QTest::qWait(500);
    }
}

QTEST_MAIN(TestPreviewResponse)
#include "tst_previewresponse.moc"
