#include "document/SearchMatches.h"
#include "text/TextStorage.h"

#include <QRandomGenerator>
#include <QTest>

namespace ruvo {

char *toString(const MatchRange &range)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(range.start).arg(range.length));
}

} // namespace ruvo

using ruvo::MatchRange;
using ruvo::TextStorage;

namespace {

// The matches of `perUnit` in each of `repeats` copies of a unit of `unitLength`.
QList<MatchRange> repeatedMatches(qsizetype unitLength, int repeats, const QList<MatchRange> &perUnit)
{
    QList<MatchRange> all;
    for (int k = 0; k < repeats; ++k) {
        for (const MatchRange &range : perUnit)
            all.append({range.start + k * unitLength, range.length});
    }
    return all;
}

// The storage, cut into chunks of a few sizes, gives what the flat text gives.
void compareOverStorage(const QString &text, const QString &search, const QList<MatchRange> &expected,
                        std::initializer_list<qsizetype> chunkSizes)
{
    for (const qsizetype chunkSize : chunkSizes)
        QCOMPARE(ruvo::findMatches(TextStorage(text, chunkSize), search), expected);
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void findMatches_data();
    void findMatches();
    void findMatchesInLongText_data();
    void findMatchesInLongText();
    void updateMatches_data();
    void updateMatches();
    void updateMatchesAfterRandomEdits();
    void stepping_data();
    void stepping();
};

void TestSearch::findMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<MatchRange>>("expected");

    // Nothing to look for, even in a text full of candidates.
    QTest::newRow("empty search") << QStringLiteral("abc") << QString() << QList<MatchRange>{};
    QTest::newRow("empty text") << QString() << QStringLiteral("a") << QList<MatchRange>{};
    // Plain case-insensitivity, each hit as long as the search string.
    QTest::newRow("Foo in foo FOO fOo")
        << QStringLiteral("foo FOO fOo") << QStringLiteral("Foo") << QList<MatchRange>{{0, 3}, {4, 3}, {8, 3}};
    // The search resumes after each hit, so hits never overlap.
    QTest::newRow("aa in aaaa") << QStringLiteral("aaaa") << QStringLiteral("aa") << QList<MatchRange>{{0, 2}, {2, 2}};
    QTest::newRow("aa in aaa") << QStringLiteral("aaa") << QStringLiteral("aa") << QList<MatchRange>{{0, 2}};
    // Canonical equivalence: the hit covers the text's two units.
    QTest::newRow("precomposed é finds e + acute")
        << QStringLiteral("cafe\u0301!") << QStringLiteral("caf\u00e9") << QList<MatchRange>{{0, 5}};
    // ... and the other way round, the hit covering one unit.
    QTest::newRow("e + acute finds precomposed é")
        << QStringLiteral("caf\u00e9!") << QStringLiteral("cafe\u0301") << QList<MatchRange>{{0, 4}};
    // Case and equivalence together.
    QTest::newRow("É finds e + acute") << QStringLiteral("e\u0301") << QStringLiteral("\u00c9") << QList<MatchRange>{{0, 2}};
    // Accents count: a hit may not end inside é's decomposition.
    QTest::newRow("e does not find precomposed é") << QStringLiteral("\u00e9") << QStringLiteral("e") << QList<MatchRange>{};
    QTest::newRow("e does not find e + acute")
        << QStringLiteral("e\u0301 e") << QStringLiteral("E") << QList<MatchRange>{{3, 1}};
    // Nor start inside a combining sequence.
    QTest::newRow("acute alone is not found inside é")
        << QStringLiteral("\u00e9e\u0301") << QStringLiteral("\u0301") << QList<MatchRange>{};
    // Marks in another canonical order are the same sequence.
    QTest::newRow("marks in either order")
        << QStringLiteral("\u1ea1\u0301") << QStringLiteral("A\u0301\u0323") << QList<MatchRange>{{0, 2}};
    // Offsets count UTF-16 units: the emoji takes two.
    QTest::newRow("emoji before the match")
        << QStringLiteral("\U0001F600x") << QStringLiteral("X") << QList<MatchRange>{{2, 1}};
    QTest::newRow("emoji is matched whole")
        << QStringLiteral("a\U0001F600b") << QStringLiteral("\U0001F600") << QList<MatchRange>{{1, 2}};
    // A joiner binds the emoji after it into one sequence.
    QTest::newRow("emoji inside a joined sequence")
        << QStringLiteral("\U0001F469\u200d\U0001F4BB \U0001F469") << QStringLiteral("\U0001F469")
        << QList<MatchRange>{{6, 2}};
    // Full folding: ß is ss, and a hit covers the whole ß or none of it.
    QTest::newRow("SS finds ß") << QStringLiteral("Stra\u00dfe") << QStringLiteral("SS") << QList<MatchRange>{{4, 1}};
    QTest::newRow("ß finds SS") << QStringLiteral("STRASSE") << QStringLiteral("\u00df") << QList<MatchRange>{{4, 2}};
    QTest::newRow("s does not find half of ß")
        << QStringLiteral("\u00dfs") << QStringLiteral("s") << QList<MatchRange>{{1, 1}};
    // The ligature folds to f + i, so it pairs with fi but not with f alone.
    QTest::newRow("FI finds ligature") << QStringLiteral("\ufb01le") << QStringLiteral("FI") << QList<MatchRange>{{0, 1}};
    QTest::newRow("ligature finds fi") << QStringLiteral("file") << QStringLiteral("\ufb01") << QList<MatchRange>{{0, 2}};
    QTest::newRow("f does not find ligature") << QStringLiteral("\ufb01") << QStringLiteral("f") << QList<MatchRange>{};
    // Default (not Turkish) folding: dotless ı folds to nothing else.
    QTest::newRow("I does not find dotless ı") << QStringLiteral("\u0131") << QStringLiteral("I") << QList<MatchRange>{};
    QTest::newRow("dotless ı finds only itself")
        << QStringLiteral("i\u0131I") << QStringLiteral("\u0131") << QList<MatchRange>{{1, 1}};
    // İ folds to i + dot above, which the dot keeps apart from plain i.
    QTest::newRow("İ finds i + dot above")
        << QStringLiteral("i\u0307") << QStringLiteral("\u0130") << QList<MatchRange>{{0, 2}};
    QTest::newRow("i does not find İ") << QStringLiteral("\u0130") << QStringLiteral("i") << QList<MatchRange>{};
    // Kelvin sign folds to k: an ASCII search can hit non-ASCII text.
    QTest::newRow("k finds Kelvin sign") << QStringLiteral("5\u212a") << QStringLiteral("k") << QList<MatchRange>{{1, 1}};
    // Greek final sigma folds like sigma.
    QTest::newRow("final sigma") << QStringLiteral("\u039f\u0394\u039f\u03a3") << QStringLiteral("\u03bf\u03b4\u03bf\u03c2")
                                 << QList<MatchRange>{{0, 4}};
    // A syllable and its conjoining jamo are equivalent; neither is split.
    QTest::newRow("syllable finds jamo")
        << QStringLiteral("\u1112\u1161\u11ab") << QStringLiteral("\ud55c") << QList<MatchRange>{{0, 3}};
    QTest::newRow("jamo find syllable")
        << QStringLiteral("\ud55c") << QStringLiteral("\u1112\u1161\u11ab") << QList<MatchRange>{{0, 1}};
    QTest::newRow("syllable prefix not found in syllable")
        << QStringLiteral("\ud55c") << QStringLiteral("\ud558") << QList<MatchRange>{};
    QTest::newRow("syllable prefix not found in jamo")
        << QStringLiteral("\u1112\u1161\u11ab") << QStringLiteral("\ud558") << QList<MatchRange>{};
    // Fullwidth letters have case, but their width still counts.
    QTest::newRow("fullwidth finds fullwidth")
        << QStringLiteral("\uff21\uff22") << QStringLiteral("\uff41\uff42") << QList<MatchRange>{{0, 2}};
    QTest::newRow("ASCII does not find fullwidth")
        << QStringLiteral("\uff21\uff22") << QStringLiteral("ab") << QList<MatchRange>{};
}

void TestSearch::findMatches()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QList<MatchRange>, expected);
    QCOMPARE(ruvo::findMatches(text, search), expected);
    compareOverStorage(text, search, expected, {5, 1000, TextStorage::defaultChunkSize});
}

// Large texts are searched in slices; these rows put matches and long
// sequences across every slice boundary.
void TestSearch::findMatchesInLongText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<MatchRange>>("expected");

    const int repeats = 40000;
    const QString ascii = QStringLiteral("lorem Needle ipsum ");
    QTest::newRow("ASCII text") << ascii.repeated(repeats) << QStringLiteral("NEEDLE")
                                << repeatedMatches(ascii.size(), repeats, {{6, 6}});
    const QString mixed = QStringLiteral("caf\u00e9 e\u0301t\u00e9 Stra\u00dfe ");
    QTest::newRow("mixed text, equivalent forms") << mixed.repeated(repeats) << QStringLiteral("\u00c9")
                                                  << repeatedMatches(mixed.size(), repeats, {{3, 1}, {5, 2}, {8, 1}});
    QTest::newRow("mixed text, ASCII search") << mixed.repeated(repeats) << QStringLiteral("ss")
                                              << repeatedMatches(mixed.size(), repeats, {{14, 1}});
    // Chunks of 1024 put a seam at the first slice's end, with the mark that
    // ends the sequence on the far side of it.
    QTest::newRow("mark across a seam at a slice's end")
        << QString(16383, u'x') + QStringLiteral("e\u0301 e") << QStringLiteral("E") << QList<MatchRange>{{16386, 1}};
    QTest::newRow("search longer than a slice")
        << QString(200000, u'a') + u'b' << QString(20000, u'A') + u'B' << QList<MatchRange>{{180000, 20001}};
    // A search that has to look past one huge combining sequence.
    QTest::newRow("sequence longer than a slice")
        << u'x' + QString(40000, QChar(0x301)) + QStringLiteral("y x") << QStringLiteral("Y X")
        << QList<MatchRange>{{40001, 3}};
    // Marks of two classes alternate, so every one of them is out of
    // canonical order: ordering the run whole would take hours.
    QString mixedMarks;
    for (int i = 0; i < 1000000; ++i)
        mixedMarks += QChar(i % 2 ? 0x316 : 0x301);
    QTest::newRow("after a million marks of mixed classes")
        << u'x' + mixedMarks + QStringLiteral("y x") << QStringLiteral("Y X") << QList<MatchRange>{{1000001, 3}};
    // A run folded in pieces is still found whole, and only whole.
    const QString run = u'b' + mixedMarks.first(1001);
    QTest::newRow("long run of marks finds itself")
        << u'a' + run + u'b' << run.toUpper() << QList<MatchRange>{{1, 1002}};
}

void TestSearch::findMatchesInLongText()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QList<MatchRange>, expected);
    QCOMPARE(ruvo::findMatches(text, search), expected);
    compareOverStorage(text, search, expected, {1000, 1024});
}

void TestSearch::updateMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("search");

    // Past a few slices, so the search stops well before the text's end.
    const QString filler = QStringLiteral("lorem ipsum aa ss e\u0301 ").repeated(3000);
    const qsizetype middle = filler.size() / 2;
    // One more "a" moves every later match of a chain by one.
    QTest::newRow("aa chain grows") << filler + QString(9, u'a') + filler << filler.size() + 4 << qsizetype(0)
                                    << QStringLiteral("a") << QStringLiteral("aa");
    // A chain longer than a slice changes the parity of every later match.
    QTest::newRow("aa chain across slices") << QString(50000, u'a') << qsizetype(100) << qsizetype(1) << QString()
                                            << QStringLiteral("aa");
    // The new match starts three units before the edit.
    QTest::newRow("match appears before the edit")
        << filler + QStringLiteral("a\ne\u0301x") + filler << filler.size() + 3 << qsizetype(1) << QString()
        << QStringLiteral("A\nE");
    QTest::newRow("aa chain shrinks") << filler + QString(9, u'a') + filler << filler.size() << qsizetype(1) << QString()
                                      << QStringLiteral("aa");
    // A mark typed after a letter takes the letter into its sequence.
    QTest::newRow("mark joins the letter before") << filler << middle + 4 << qsizetype(0)
                                                 << QStringLiteral("\u0301") << QStringLiteral("E");
    QTest::newRow("mark removed frees the letter") << filler << qsizetype(19) << qsizetype(1) << QString()
                                                  << QStringLiteral("e");
    // A mark after a line break belongs to the break's sequence.
    QTest::newRow("mark after a line break") << QStringLiteral("ab\ncd").repeated(9000) << qsizetype(36003)
                                             << qsizetype(0) << QStringLiteral("\u0301") << QStringLiteral("b\n");
    QTest::newRow("ss typed next to ss") << filler << qsizetype(15) << qsizetype(0) << QStringLiteral("s")
                                         << QStringLiteral("\u00df");
    // Removing the text between "\r" and "\n" makes one break of two.
    QTest::newRow("CRLF joined") << QStringLiteral("x\ry\n").repeated(12000) << qsizetype(40002) << qsizetype(1)
                                 << QString() << QStringLiteral("\r\n");
    QTest::newRow("edit at the start") << filler << qsizetype(0) << qsizetype(3) << QStringLiteral("SS")
                                       << QStringLiteral("ss");
    QTest::newRow("edit at the end") << filler << filler.size() << qsizetype(0) << QStringLiteral(" aa")
                                     << QStringLiteral("aa");
    QTest::newRow("edit inside a match") << filler << qsizetype(13) << qsizetype(1) << QStringLiteral("b")
                                         << QStringLiteral("aa");
    QTest::newRow("text emptied") << filler << qsizetype(0) << filler.size() << QString() << QStringLiteral("aa");
    QTest::newRow("empty text filled") << QString() << qsizetype(0) << qsizetype(0) << filler
                                       << QStringLiteral("aa");
    QTest::newRow("search longer than a slice") << QString(60000, u'a') << qsizetype(30000) << qsizetype(1)
                                                << QString() << QString(20000, u'A');
}

void TestSearch::updateMatches()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QString, added);
    QFETCH(QString, search);
    const TextStorage before(text, 1000);
    const TextStorage after = before.replaced(position, removed, added);
    const QList<MatchRange> updated = ruvo::updateMatches(ruvo::findMatches(before, search), after, position,
                                                          removed, added.size(), search);
    QCOMPARE(updated, ruvo::findMatches(text.replace(position, removed, added), search));
}

// Matches kept up to date over many edits agree with a fresh search each
// time: chains of "aa", ß against ss, é against e + U+0301, "\r\n" pairs.
void TestSearch::updateMatchesAfterRandomEdits()
{
    const QStringList pieces = {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("\u00df"),
                                QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("\u00e9"),
                                QStringLiteral("e"), QStringLiteral("\u0301"), QStringLiteral("\r\n"),
                                QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral(" ")};
    const QStringList searches = {QStringLiteral("aa"), QStringLiteral("SS"), QStringLiteral("\u00df"),
                                  QStringLiteral("\u00e9"), QStringLiteral("e"), QStringLiteral("\r\n"),
                                  QStringLiteral("a\ne"), QStringLiteral("E\u0301S"), QStringLiteral("\u0301"),
                                  QStringLiteral("a\u00dfa")};
    QRandomGenerator random(7081);
    const auto randomText = [&](int count) {
        QString text;
        for (int n = 0; n < count; ++n)
            text += pieces[random.bounded(int(pieces.size()))];
        return text;
    };
    for (int round = 0; round < 20; ++round) {
        const QString search = searches[round % searches.size()];
        // Long enough for several slices: the text is a random stretch repeated.
        QString model = randomText(60).repeated(500);
        TextStorage storage(model, 3 + random.bounded(300));
        QList<MatchRange> matches = ruvo::findMatches(storage, search);
        QCOMPARE(matches, ruvo::findMatches(model, search));
        for (int step = 0; step < 20; ++step) {
            const qsizetype position = random.bounded(model.size() + 1);
            const qsizetype removed = random.bounded(qMin<qsizetype>(model.size() - position, 6) + 1);
            const QString added = randomText(random.bounded(4));
            storage = storage.replaced(position, removed, added);
            model.replace(position, removed, added);
            matches = ruvo::updateMatches(matches, storage, position, removed, added.size(), search);
            QCOMPARE(matches, ruvo::findMatches(model, search));
        }
    }
}

void TestSearch::stepping_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<qsizetype>("current"); // -1: none
    QTest::addColumn<qsizetype>("next");
    QTest::addColumn<qsizetype>("previous");

    QTest::newRow("no matches keep the index") << qsizetype(0) << qsizetype(3) << qsizetype(-1) << qsizetype(3)
                                               << qsizetype(3);
    QTest::newRow("first of three") << qsizetype(3) << qsizetype(0) << qsizetype(0) << qsizetype(1) << qsizetype(2);
    QTest::newRow("last of three") << qsizetype(3) << qsizetype(2) << qsizetype(2) << qsizetype(0) << qsizetype(1);
    // The text shrank under the index: the last match stands in for it.
    QTest::newRow("index past two matches") << qsizetype(2) << qsizetype(5) << qsizetype(1) << qsizetype(0)
                                            << qsizetype(0);
    QTest::newRow("index far past three matches") << qsizetype(3) << qsizetype(7) << qsizetype(2) << qsizetype(0)
                                                  << qsizetype(1);
    QTest::newRow("single match") << qsizetype(1) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
}

void TestSearch::stepping()
{
    QFETCH(qsizetype, count);
    QFETCH(qsizetype, index);
    QFETCH(qsizetype, current);
    QFETCH(qsizetype, next);
    QFETCH(qsizetype, previous);

    const std::optional<qsizetype> expectedCurrent = current < 0 ? std::nullopt : std::optional<qsizetype>(current);
    QCOMPARE(ruvo::currentMatch(count, index), expectedCurrent);
    QCOMPARE(ruvo::selectNextMatch(count, index), next);
    QCOMPARE(ruvo::selectPreviousMatch(count, index), previous);
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
