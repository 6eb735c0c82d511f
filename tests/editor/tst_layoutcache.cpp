// The layouts kept across edits and new display formats, and the one at a
// time eviction. A layout is recognised by a mark the cache itself never
// sets: its position.
#include "editor/TextLayoutCache.h"

#include <QGuiApplication>
#include <QTest>

using namespace ruvo;

namespace {

const QPointF kMark(1, 1);

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(u'\n');
}

} // namespace

class TestLayoutCache : public QObject {
    Q_OBJECT

private slots:
    void editsKeepTheLayoutsOfOtherLines_data();
    void editsKeepTheLayoutsOfOtherLines();
    void newFormatsLayOutOnlyPiecesTheyChange();
    void evictsTheLeastRecentlyUsedOne();
};

void TestLayoutCache::editsKeepTheLayoutsOfOtherLines_data()
{
    QTest::addColumn<int>("line");      // where the edit starts
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QList<int>>("kept"); // lines (after the edit) still laid out as before
    QTest::newRow("typing") << 5 << 2 << 0 << "x" << QList<int>{0, 1, 2, 3, 6, 7, 8, 9};
    QTest::newRow("same length") << 5 << 0 << 4 << "LINE" << QList<int>{0, 1, 2, 3, 6, 7, 8, 9};
    QTest::newRow("new line") << 5 << 6 << 0 << "\nnew" << QList<int>{0, 1, 2, 3, 7, 8, 9, 10};
    QTest::newRow("joined lines") << 5 << 6 << 1 << "" << QList<int>{0, 1, 2, 3, 6, 7, 8};
}

// The edited line (and the one before it) is laid out anew; the others keep
// their layouts, at their places in the new text.
void TestLayoutCache::editsKeepTheLayoutsOfOtherLines()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, removed);
    QFETCH(QString, added);
    QFETCH(QList<int>, kept);

    TextLayoutCache cache;
    cache.setWidth(400);
    TextStorage text(numberedLines(10));
    cache.setText(text);
    for (qsizetype i = 0; i < text.lineCount(); ++i)
        cache.layout(cache.pieceAt(text.lineStart(i))).setPosition(kMark);

    const qsizetype position = text.lineStart(line) + column;
    const TextStorage edited = text.replaced(position, removed, added);
    cache.replaceText(edited, position, removed, added.size());

    for (qsizetype i = 0; i < edited.lineCount(); ++i) {
        QTextLayout &layout = cache.layout(cache.pieceAt(edited.lineStart(i)));
        QCOMPARE(layout.text(), edited.mid(edited.lineStart(i), edited.lineEnd(i) - edited.lineStart(i)));
        if (kept.contains(int(i)))
            QVERIFY2(layout.position() == kMark, qPrintable(QStringLiteral("line %1 laid out again").arg(i)));
        else if (i == line)
            QVERIFY2(layout.position() != kMark, "the edited line keeps its old layout");
    }
}

void TestLayoutCache::newFormatsLayOutOnlyPiecesTheyChange()
{
    TextLayoutCache cache;
    cache.setWidth(400);
    const TextStorage text(numberedLines(4));
    cache.setText(text);
    qsizetype bold = 1; // the line shown bold
    cache.setFormatSource([&](qsizetype start, qsizetype end) {
        QList<QTextLayout::FormatRange> formats;
        if (text.lineAt(start) == bold) {
            QTextCharFormat format;
            format.setForeground(Qt::red);
            formats.append({0, int(end - start), format});
        }
        return formats;
    });
    for (qsizetype i = 0; i < text.lineCount(); ++i)
        cache.layout(cache.pieceAt(text.lineStart(i))).setPosition(kMark);

    bold = 2;
    cache.refreshFormats();
    for (qsizetype i = 0; i < text.lineCount(); ++i) {
        const QTextLayout &layout = cache.layout(cache.pieceAt(text.lineStart(i)));
        QCOMPARE(layout.formats().size(), i == 2 ? 1 : 0);
        QCOMPARE(layout.position() == kMark, i == 0 || i == 3);
    }
}

void TestLayoutCache::evictsTheLeastRecentlyUsedOne()
{
    TextLayoutCache cache;
    cache.setWidth(400);
    const qsizetype count = TextLayoutCache::kMaxCachedLayouts;
    const TextStorage text(numberedLines(int(count) + 1));
    cache.setText(text);
    const auto layoutOf = [&](qsizetype line) -> QTextLayout & { return cache.layout(cache.pieceAt(text.lineStart(line))); };
    for (qsizetype i = 0; i < count; ++i)
        layoutOf(i).setPosition(kMark);
    // Line 0 used again: line 1 is now the least recently used.
    QCOMPARE(layoutOf(0).position(), kMark);
    QTextLayout &held = layoutOf(count - 1);
    layoutOf(count); // one more than fit
    QCOMPARE(held.position(), kMark); // still alive
    QCOMPARE(layoutOf(0).position(), kMark);
    QCOMPARE(layoutOf(2).position(), kMark);
    QVERIFY(layoutOf(1).position() != kMark);
}

QTEST_MAIN(TestLayoutCache)
#include "tst_layoutcache.moc"
