#include "editor/LineCommands.h"

#include <QTest>

using namespace ruvo;

namespace ruvo {
// Readable failures for QCOMPARE, found by argument-dependent lookup.
char *toString(const TextRange &range)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(range.location).arg(range.length));
}
} // namespace ruvo

namespace {

QString applied(QString text, const LineReplacement &edit)
{
    return text.replace(edit.range.location, edit.range.length, edit.replacement);
}

} // namespace

class TestLineCommands : public QObject {
    Q_OBJECT

private slots:
    void leadingIndentation_data();
    void leadingIndentation();
    void shiftRight_data();
    void shiftRight();
    void shiftLeft_data();
    void shiftLeft();
    void repeatedShiftActsOnSameLines();
};

void TestLineCommands::leadingIndentation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("location");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tab and spaces before a word") << "\t  word" << qsizetype(7) << "\t  ";
    QTest::newRow("caret between tab and spaces") << "\t  word" << qsizetype(1) << "\t";
    QTest::newRow("column 0 copies nothing") << "  a" << qsizetype(0) << "";
    QTest::newRow("end of text after a final LF") << "  a\n" << qsizetype(4) << "";
    QTest::newRow("second line") << "x\n    y" << qsizetype(7) << "    ";
    QTest::newRow("line after CRLF") << "  a\r\n \tb" << qsizetype(8) << " \t";
    QTest::newRow("mix of tabs and spaces kept") << " \t \tx" << qsizetype(5) << " \t \t";
    QTest::newRow("whitespace-only line") << "a\n   " << qsizetype(5) << "   ";
    // Lines end where the text's lines end; a line separator is not one of those breaks.
    QTest::newRow("after a line separator, same line") << QStringLiteral("a\u2028  b") << qsizetype(5) << "";
    QTest::newRow("empty document") << "" << qsizetype(0) << "";
}

void TestLineCommands::leadingIndentation()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, location);
    QFETCH(QString, expected);
    QCOMPARE(ruvo::leadingIndentation(text, location), expected);
}

// Rows give the text and selection before, and the text and selection after;
// an unchanged text means the command must report no edit at all.
static void addShiftColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRange>("selection");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<TextRange>("expectedSelection");
}

static void checkShift(const std::optional<LineReplacement> &edit)
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(TextRange, expectedSelection);
    if (expected == text) {
        QVERIFY(!edit.has_value());
        return;
    }
    QVERIFY(edit.has_value());
    QCOMPARE(applied(text, *edit), expected);
    QCOMPARE(edit->selection, expectedSelection);
}

void TestLineCommands::shiftRight_data()
{
    addShiftColumns();
    QTest::addColumn<QString>("unit");

    QTest::newRow("caret selects its line with its LF")
        << "ab\ncd\n" << TextRange{1, 0} << "\tab\ncd\n" << TextRange{0, 4} << "\t";
    QTest::newRow("last line without LF stays without")
        << "ab\ncd" << TextRange{4, 0} << "ab\n\tcd" << TextRange{3, 3} << "\t";
    QTest::newRow("blank middle line untouched")
        << "a\n  \nb\n" << TextRange{0, 7} << "\ta\n  \n\tb\n" << TextRange{0, 9} << "\t";
    QTest::newRow("empty middle line untouched")
        << "a\n\nb" << TextRange{0, 4} << "\ta\n\n\tb" << TextRange{0, 6} << "\t";
    QTest::newRow("selection ending after LF excludes next line")
        << "a\nb\nc" << TextRange{0, 2} << "\ta\nb\nc" << TextRange{0, 3} << "\t";
    QTest::newRow("selection ending in LF LF leaves the empty line out")
        << "a\n\nb" << TextRange{0, 3} << "\ta\n\nb" << TextRange{0, 3} << "\t";
    QTest::newRow("selection of the last two LFs takes only the line before")
        << "x\na\n\n" << TextRange{3, 2} << "x\n\ta\n\n" << TextRange{2, 3} << "\t";
    QTest::newRow("spaces unit")
        << "a\nb" << TextRange{0, 3} << "    a\n    b" << TextRange{0, 11} << "    ";
    QTest::newRow("middle lines of a text")
        << "one\ntwo\nthree\nfour" << TextRange{5, 6} << "one\n\ttwo\n\tthree\nfour" << TextRange{4, 12} << "\t";
    QTest::newRow("CRLF lines")
        << "a\r\nb\r\n" << TextRange{0, 6} << "\ta\r\n\tb\r\n" << TextRange{0, 8} << "\t";
    QTest::newRow("CRLF line holding only CR is blank")
        << "a\r\n\r\nb" << TextRange{0, 6} << "\ta\r\n\r\n\tb" << TextRange{0, 8} << "\t";
    // every break of the text ends a line for the commands too
    QTest::newRow("lone CR lines")
        << "a\rb\rc" << TextRange{0, 5} << "\ta\r\tb\r\tc" << TextRange{0, 8} << "\t";
    QTest::newRow("paragraph separator lines")
        << "a\u2029b" << TextRange{0, 3} << "\ta\u2029\tb" << TextRange{0, 5} << "\t";
    QTest::newRow("selection ending after a lone CR leaves the next line")
        << "a\rb" << TextRange{0, 2} << "\ta\rb" << TextRange{0, 3} << "\t";
    QTest::newRow("only blank lines") << "  \n\t\n" << TextRange{0, 5} << "  \n\t\n" << TextRange{} << "\t";
    QTest::newRow("caret on the empty last line") << "a\n" << TextRange{2, 0} << "a\n" << TextRange{} << "\t";
    QTest::newRow("empty document") << "" << TextRange{0, 0} << "" << TextRange{} << "\t";
}

void TestLineCommands::shiftRight()
{
    QFETCH(QString, text);
    QFETCH(TextRange, selection);
    QFETCH(QString, unit);
    checkShift(shiftRightEdit(text, selection, unit));
}

void TestLineCommands::shiftLeft_data()
{
    addShiftColumns();
    QTest::addColumn<int>("tabWidth");

    QTest::newRow("six spaces keep two") << "      w" << TextRange{0, 0} << "  w" << TextRange{0, 3} << 4;
    QTest::newRow("two tabs keep one") << "\t\tw" << TextRange{0, 0} << "\tw" << TextRange{0, 2} << 4;
    QTest::newRow("spaces then tab keep the tab") << "  \tw" << TextRange{0, 0} << "\tw" << TextRange{0, 2} << 4;
    QTest::newRow("fewer spaces than the width all go") << "  a" << TextRange{3, 0} << "a" << TextRange{0, 1} << 4;
    QTest::newRow("spaces-only line loses up to the width") << "      " << TextRange{0, 0} << "  " << TextRange{0, 2} << 4;
    QTest::newRow("tab width 2") << "    a" << TextRange{0, 0} << "  a" << TextRange{0, 3} << 2;
    QTest::newRow("mixed lines, selection ending after LF")
        << "\ta\n    b\nc\n" << TextRange{0, 11} << "a\nb\nc\n" << TextRange{0, 6} << 4;
    QTest::newRow("caret on a later line") << "\ta\n\tb" << TextRange{4, 0} << "\ta\nb" << TextRange{3, 1} << 4;
    QTest::newRow("selection ending in LF LF leaves the empty line out")
        << "\ta\n\n\tb" << TextRange{0, 4} << "a\n\n\tb" << TextRange{0, 2} << 4;
    QTest::newRow("CRLF lines") << "\ta\r\n  b\r\n" << TextRange{0, 9} << "a\r\nb\r\n" << TextRange{0, 6} << 4;
    QTest::newRow("line starting with a letter") << "word\n" << TextRange{0, 5} << "word\n" << TextRange{} << 4;
    QTest::newRow("empty document") << "" << TextRange{0, 0} << "" << TextRange{} << 4;
}

void TestLineCommands::shiftLeft()
{
    QFETCH(QString, text);
    QFETCH(TextRange, selection);
    QFETCH(int, tabWidth);
    checkShift(shiftLeftEdit(text, selection, tabWidth));
}

void TestLineCommands::repeatedShiftActsOnSameLines()
{
    // The selection left behind may end with a line feed; the next shift must
    // still take exactly the same lines.
    QString text = QStringLiteral("a\nb\nc");
    TextRange selection{0, 3};
    for (int round = 0; round < 2; ++round) {
        const std::optional<LineReplacement> edit = shiftRightEdit(text, selection, u"\t");
        QVERIFY(edit.has_value());
        text = applied(text, *edit);
        selection = edit->selection;
    }
    QCOMPARE(text, QStringLiteral("\t\ta\n\t\tb\nc"));
    QCOMPARE(selection, (TextRange{0, 8}));
}

QTEST_APPLESS_MAIN(TestLineCommands)
#include "tst_linecommands.moc"
