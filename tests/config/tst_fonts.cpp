#include "config/FontResolver.h"
#include "config/TabStops.h"
#include "platform/FontCatalog.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtTest>

using namespace ruvo;

namespace {

// The closing sentence of the font issue names the platform's own tools.
const QString macAdvice = QStringLiteral(
    "ruvo needs the PostScript name, which can differ from the name Font Book shows: "
    "select the font in Font Book and press ⌘I to see it.");
const QString linuxAdvice = QStringLiteral(
    "ruvo needs the PostScript name, which can differ from the name font menus show: "
    "run “fc-list : family postscriptname” in a terminal to see it.");
// The issue rows compare whole messages, and their last sentence depends on the system the test
// runs on, so the expected text is picked here once.
const QString hostAdvice = hostPlatform == HostPlatform::macOS ? macAdvice : linuxAdvice;

// Builds the font the resolver is expected to return for a system keyword. QFont equality compares
// every attribute, so the weight and size set here have to match those the resolver sets, or the
// keyword rows fail.
QFont systemFontAt(QFontDatabase::SystemFont kind, double size)
{
    QFont font = QFontDatabase::systemFont(kind);
    // Only the fixed font has its weight forced to normal; the general font keeps the weight the
    // system gives it.
    if (kind == QFontDatabase::FixedFont)
        font.setWeight(QFont::Normal);
    font.setPointSizeF(size);
    return font;
}

// Changes nothing but the font names, so no other setting can add an issue of its own to the
// result.
RuvoConfig configWithFonts(const QStringList &names)
{
    RuvoConfig config = defaultConfig();
    config.fontNames = names;
    return config;
}

} // namespace

// Runs with the fonts pinned to DejaVu and Liberation (tests/data/fonts.conf).
class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void resolvesInstalledFaces_data();
    void resolvesInstalledFaces();
    void keywordsAndLastResort_data();
    void keywordsAndLastResort();
    void triesNamesInOrder_data();
    void triesNamesInOrder();
    void fontIssues_data();
    void fontIssues();
    void hugeNameEveryWindow();
    void adviceNamesThePlatformsTools();
    void suggestFont_data();
    void suggestFont();
    void everyAvailableNameResolvesToItsFace();
    void tabInterval_data();
    void tabInterval();
    void tabStopsFollowTheFont_data();
    void tabStopsFollowTheFont();
};

void TestFonts::resolvesInstalledFaces_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");

    QTest::newRow("PostScript name of a bold face")
        << QStringList{"DejaVuSansMono-Bold"} << "DejaVu Sans Mono" << "Bold";
    QTest::newRow("PostScript name without style suffix")
        << QStringList{"LiberationMono"} << "Liberation Mono" << "Regular";
    // Its first family is "DejaVu Sans": only the style tells it from the book face.
    QTest::newRow("PostScript name of a condensed face")
        << QStringList{"DejaVuSansCondensed-Oblique"} << "DejaVu Sans" << "Condensed Oblique";
    // A family name carries no style, so the face to expect is the upright one of normal weight,
    // whatever the family calls it: Regular here, Book in the next row.
    QTest::newRow("family name gives the regular face")
        << QStringList{"Liberation Serif"} << "Liberation Serif" << "Regular";
    QTest::newRow("family name in other letter case")
        << QStringList{"dejavu sans mono"} << "DejaVu Sans Mono" << "Book";
    QTest::newRow("second family name of a face")
        << QStringList{"DejaVu Sans Condensed"} << "DejaVu Sans Condensed" << "Condensed";
    // The first name matches nothing and must not end the search. The second is a PostScript name,
    // so its bold italic face has to come out rather than the regular one.
    QTest::newRow("unknown name falls through to the next")
        << QStringList{"Nope", "LiberationSans-BoldItalic"} << "Liberation Sans" << "Bold Italic";
}

void TestFonts::resolvesInstalledFaces()
{
    QFETCH(QStringList, names);
    QFETCH(QString, family);
    QFETCH(QString, style);

    // A size with a fraction shows that points are not rounded to whole numbers on the way
    // through.
    const QFont font = resolveFont(names, 13.5);
    // QFont only repeats what was asked for, while QFontInfo tells which face was matched.
    // Comparing the QFont itself would pass even if Qt had substituted another font.
    const QFontInfo info(font);
    QCOMPARE(info.family(), family);
    QCOMPARE(info.styleName(), style);
    QCOMPARE(font.pointSizeF(), 13.5);
}

void TestFonts::keywordsAndLastResort_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("kind");

    QTest::newRow("system") << QStringList{"system"} << int(QFontDatabase::GeneralFont);
    // Keywords are recognised in any letter case and with spaces or tabs around them. Names of
    // faces get no such trimming, as the rows for triesNamesInOrder show.
    QTest::newRow("System padded with spaces") << QStringList{" System  "} << int(QFontDatabase::GeneralFont);
    QTest::newRow("MONOSPACE padded with tabs") << QStringList{"\tMONOSPACE\t"} << int(QFontDatabase::FixedFont);
    // An empty list and a list with nothing installed end alike, in the general system font, so
    // the resolver has a font to return in both cases.
    QTest::newRow("empty list") << QStringList{} << int(QFontDatabase::GeneralFont);
    QTest::newRow("nothing installed") << QStringList{"Nope", "Nada"} << int(QFontDatabase::GeneralFont);
}

void TestFonts::keywordsAndLastResort()
{
    QFETCH(QStringList, names);
    QFETCH(int, kind);

    // The kind travels through the table as an int and is cast back here, since the column type
    // and the type given to QFETCH must agree.
    const QFont expected = systemFontAt(QFontDatabase::SystemFont(kind), 17);
    QCOMPARE(resolveFont(names, 17), expected);
}

void TestFonts::triesNamesInOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("usedName");
    QTest::addColumn<QStringList>("missedNames");

    // The search stops at the first hit, so “Nope” is never looked up and does not count as
    // missed.
    QTest::newRow("first installed wins, later ones untried")
        << QStringList{"LiberationMono", "Nope"} << "LiberationMono" << QStringList{};
    QTest::newRow("keyword after a missing name")
        << QStringList{"Nope", "monospace"} << "monospace" << QStringList{"Nope"};
    // The used name keeps the user's own spelling, blanks and capitals included. The bare “system”
    // appears only when the resolver falls back by itself.
    QTest::newRow("keyword kept as written") << QStringList{" System "} << " System " << QStringList{};
    // Only spaces and tabs are trimmed. With the line feed the text is no keyword, is then looked
    // up as a font and missed, and the fallback supplies “system”.
    QTest::newRow("a line feed is no blank around a keyword")
        << QStringList{"system\n"} << "system" << QStringList{"system\n"};
    QTest::newRow("leading space is part of the name")
        << QStringList{" DejaVuSans", "DejaVuSans"} << "DejaVuSans" << QStringList{" DejaVuSans"};
    // An empty name is recorded as missed like any other, not silently dropped, so the user hears
    // about it.
    QTest::newRow("empty name is missing") << QStringList{"", "DejaVu Serif"} << "DejaVu Serif" << QStringList{""};
    // The fallback shows up as a used name although the list never mentions it, and this is what
    // lets the issue text say “using “system””.
    QTest::newRow("none found") << QStringList{"Nope", "Nada"} << "system" << QStringList{"Nope", "Nada"};
    QTest::newRow("empty list") << QStringList{} << "system" << QStringList{};
}

void TestFonts::triesNamesInOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QString, usedName);
    QFETCH(QStringList, missedNames);

    const FontResolution resolution = resolveFontNames(names, 12);
    QCOMPARE(resolution.usedName, usedName);
    QCOMPARE(resolution.missedNames, missedNames);
}

void TestFonts::fontIssues_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("issues");

    // However many names were missed, the result is one issue: prefix, sentence, one space, then
    // the advice. The rows pass only the sentence.
    const auto issue = [](const QString &head) { return QStringList{"ruvo-config.json: " + head + ' ' + hostAdvice}; };

    QTest::newRow("default") << defaultConfig().fontNames << QStringList{};
    QTest::newRow("padded keyword") << QStringList{" SYSTEM "} << QStringList{};
    QTest::newRow("installed family") << QStringList{"DejaVu Serif"} << QStringList{};
    // Names after the first hit are never tried, so a missing one there is not worth an issue.
    QTest::newRow("missing name after the found one") << QStringList{"LiberationMono", "Nope"} << QStringList{};
    QTest::newRow("missing name before an installed one")
        << QStringList{"Nope", "LiberationMono"}
        << issue("the font “Nope” is not installed; using “LiberationMono”.");
    QTest::newRow("missing name before monospace")
        << QStringList{"Nope", "monospace"} << issue("the font “Nope” is not installed; using “monospace”.");
    QTest::newRow("two missing, nothing found")
        << QStringList{"Nope", "Nada"} << issue("the fonts “Nope”, “Nada” are not installed; using “system”.");
    // The name differs from the PostScript name only in blanks and the hyphen, which the resolver
    // does not forgive but the suggestion does.
    QTest::newRow("suggestion for a spaced name")
        << QStringList{"DejaVu Sans Mono Oblique"}
        << issue("the font “DejaVu Sans Mono Oblique” (did you mean “DejaVuSansMono-Oblique”?) is not "
                 "installed; using “system”.");
    // Equal scores: the plain face is listed before its bold one.
    QTest::newRow("tie between plain and bold goes to the plain face")
        << QStringList{"DejaVu Sans Mono X"}
        << issue("the font “DejaVu Sans Mono X” (did you mean “DejaVuSansMono”?) is not installed; using “system”.");
    // The space makes the lookup fail, yet scoring ignores it, so the same name without the space
    // is offered. The quotes let the user see the stray blank.
    QTest::newRow("leading space quoted, with suggestion")
        << QStringList{" LiberationSerif-Italic"}
        << issue("the font “ LiberationSerif-Italic” (did you mean “LiberationSerif-Italic”?) is not "
                 "installed; using “system”.");
    // Each guess stands right behind the name it belongs to. The empty name has nothing to compare
    // and gets none, and “DejaVuSerif” is found, so it is named only as the font in use.
    QTest::newRow("suggestions per name")
        << QStringList{"Liberation Sans Narrow Italic", "", "DejaVuSerif"}
        << issue("the fonts “Liberation Sans Narrow Italic” (did you mean “LiberationSansNarrow-Italic”?), “” "
                 "are not installed; using “DejaVuSerif”.");
    // A name of millions of characters once made the alert lay them all out.
    QTest::newRow("huge name shortened")
        << QStringList{QStringLiteral("Huge") + QString(5'000'000, u'x') + QStringLiteral("Mono")}
        << issue("the font “Hugexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…xxxxxxxxxxxxxxxxxMono” is not installed; "
                 "using “system”.");
}

void TestFonts::fontIssues()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, issues);

    // The namespace is spelled out because the slot has the same name: inside the class a plain
    // fontIssues would find the member and stop looking.
    QCOMPARE(ruvo::fontIssues(configWithFonts(names)), issues);
}

// A 100 MB name once took seconds to look up, at start and again for every
// window. No font has such a name, so it is not looked up at all, not even
// as a keyword among blanks; it is reported, and the next name serves each
// window at its own size.
void TestFonts::hugeNameEveryWindow()
{
    const QString blanks(50'000'000, u' ');
    const QStringList names{blanks + QStringLiteral("monospace") + blanks, QStringLiteral("DejaVuSans")};
    const QStringList issues = ruvo::fontIssues(configWithFonts(names));
    QCOMPARE(issues.size(), 1);
    QVERIFY(issues[0].contains(QStringLiteral("using “DejaVuSans”")));
    for (const double size : {13.0, 13.0, 9.5, 20.0}) {
        const FontResolution resolution = resolveFontNames(names, size);
        QCOMPARE(resolution.usedName, QStringLiteral("DejaVuSans"));
        QCOMPARE(resolution.missedNames.size(), 1);
        QCOMPARE(QFontInfo(resolution.font).family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(resolution.font.pointSizeF(), size);
    }
}

// The platform is an argument rather than something looked up inside, so both texts can be checked
// on one machine.
void TestFonts::adviceNamesThePlatformsTools()
{
    QCOMPARE(fontNameAdvice(HostPlatform::macOS), macAdvice);
    QCOMPARE(fontNameAdvice(HostPlatform::Linux), linuxAdvice);
}

void TestFonts::suggestFont_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("suggestion"); // empty: none

    // 2 × 20 + min(0, 20) + 1 = 41 beats 2 × 13 + 0 = 26.
    QTest::newRow("worked example")
        << "JetBrains Mono Regular" << QStringList{"JetBrainsMono-Bold", "JetBrainsMono-Regular"}
        << "JetBrainsMono-Regular";
    QTest::newRow("case and punctuation ignored")
        << "JETBRAINS_mono.regular" << QStringList{"JetBrainsMono-Regular"} << "JetBrainsMono-Regular";
    // Punctuation goes first, which leaves “foo”, three letters. That is too short for a guess,
    // even though “Foo” itself is installed.
    QTest::newRow("three characters never")
        << "F-o-o" << QStringList{"Foo", "FooBar"} << QString();
    // Names of four or five letters count only if the candidate starts with all of them. “Menl”
    // begins “Menlo-Regular”, while “Mono” shares just the M.
    QTest::newRow("four characters as a whole prefix")
        << "Menl" << QStringList{"Mono", "Menlo-Regular"} << "Menlo-Regular";
    QTest::newRow("four characters not all shared") << "Mnlo" << QStringList{"Menlo-Regular"} << QString();
    QTest::newRow("five characters not all shared") << "Menlx" << QStringList{"Menlo-Regular"} << QString();
    // “monaca” shares five letters with “Monaco” and four with “Mona-Sans”. Both stay below six,
    // so nothing is offered.
    QTest::newRow("six or more need six shared")
        << "Monaca" << QStringList{"Monaco", "Mona-Sans"} << QString();
    // The common start is “helvetica”, nine letters, which passes the limit of six; the differing
    // rest does no harm.
    QTest::newRow("six shared is enough") << "Helvetica Nueu" << QStringList{"Helvetica"} << "Helvetica";
    // Both candidates share the 13 letters of “sourcecodepro” at the start. The ending “light” is
    // shared with ExtraLight alone, which gives 26 + 5 = 31 against 26.
    QTest::newRow("shared ending decides")
        << "Source Code Pro Light" << QStringList{"SourceCodePro-Bold", "SourceCodePro-ExtraLight"}
        << "SourceCodePro-ExtraLight";
    // Both share all ten letters, 2 × 10 = 20 each; the extra point for a regular face makes it 21
    // to 20.
    QTest::newRow("regular breaks a tie")
        << "Foobar Sans" << QStringList{"FoobarSans-Bold", "FoobarSans-Regular"} << "FoobarSans-Regular";
    // Both score 20, as the whole request is used up in each. An exact match earns no bonus, so
    // the order of the installed list decides.
    QTest::newRow("tie goes to the earlier name")
        << "DejaVu Sans" << QStringList{"DejaVuSans-Bold", "DejaVuSans"} << "DejaVuSans-Bold";
    // Accented letters are neither dropped nor folded: “ü” is not “u”, so “UnicodeMono” shares no
    // start with the request.
    QTest::newRow("letters beyond ASCII kept")
        << "Ünïcode Mono" << QStringList{"UnicodeMono", "ÜnïcodeMono-Regular"} << "ÜnïcodeMono-Regular";
    QTest::newRow("nothing installed") << "JetBrains Mono" << QStringList{} << QString();
}

void TestFonts::suggestFont()
{
    QFETCH(QString, requested);
    QFETCH(QStringList, installed);
    QFETCH(QString, suggestion);

    // No suggestion is turned into QString(), which is how the rows write it.
    QCOMPARE(ruvo::suggestFont(requested, installed).value_or(QString()), suggestion);
}

void TestFonts::everyAvailableNameResolvesToItsFace()
{
    const QStringList names = availableFonts();
    // These two checks come before the loop because an empty list would let it pass without
    // testing a single font.
    QVERIFY(names.contains("DejaVuSansMono-Bold"));
    QVERIFY(names.contains("LiberationSerif"));
    for (const QString &name : names) {
        const std::optional<QFont> font = fontWithPostScriptName(name, 12);
        QVERIFY2(font, qPrintable(name));
        // Qt hands out the very face asked for, not a substitute.
        const QFontInfo info(*font);
        QVERIFY2(info.family() == font->family() && info.styleName() == font->styleName(), qPrintable(name));
    }
    // A family name may be written in any letter case, as an earlier row shows, but this lookup
    // may not bend.
    QVERIFY(!fontWithPostScriptName("dejavusansmono-bold", 12)); // PostScript names are exact
}

void TestFonts::tabInterval_data()
{
    QTest::addColumn<qreal>("spaceWidth");
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<qreal>("interval");

    // The interval is the width of one space times the number of spaces: 7.2 × 4 = 28.8. The
    // explicit qreal keeps each cell at the type its column was declared with.
    QTest::newRow("four spaces of 7.2") << qreal(7.2) << 4 << qreal(28.8);
    QTest::newRow("sixteen spaces") << qreal(10) << 16 << qreal(160);
    // 0 × 4 would give an interval of 0, and 0.25 × 1 in the next row one of 0.25. Both are raised
    // to 1, so tab stops can never fall on the same spot.
    QTest::newRow("zero-width space") << qreal(0) << 4 << qreal(1);
    QTest::newRow("narrow space, one wide") << qreal(0.25) << 1 << qreal(1);
}

void TestFonts::tabInterval()
{
    QFETCH(qreal, spaceWidth);
    QFETCH(int, tabWidth);
    QFETCH(qreal, interval);

    QCOMPARE(ruvo::tabInterval(spaceWidth, tabWidth), interval);
}

void TestFonts::tabStopsFollowTheFont_data()
{
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<int>("tabWidth");

    QTest::newRow("monospaced, 4") << "DejaVuSansMono" << 4;
    QTest::newRow("monospaced, 1") << "LiberationMono" << 1;
    QTest::newRow("proportional, 8") << "LiberationSerif" << 8;
}

// A tab at the start of a line ends where tabWidth spaces would.
void TestFonts::tabStopsFollowTheFont()
{
    QFETCH(QString, fontName);
    QFETCH(int, tabWidth);

    const QFont font = resolveFont({fontName}, 15);
    RuvoConfig config = defaultConfig();
    config.tabWidth = tabWidth;

    // The X after the tab gives the line a character whose left edge shows where the tab ended.
    QTextLayout layout(QStringLiteral("\tX"), font);
    layout.setTextOption(tabParagraphStyle(font, config));
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();

    // Measured with the same font as the layout, so a proportional font is held to its own space
    // width and not to that of a monospaced one.
    const qreal spaces = QFontMetricsF(font).horizontalAdvance(QString(tabWidth, QLatin1Char(' ')));
    // A font without a usable space would make both sides zero and the comparison meaningless.
    QVERIFY(spaces > 0);
    // Position 1 lies between the tab and the X. It is read after endLayout(), when the line has
    // its final geometry.
    QCOMPARE(line.cursorToX(1), spaces);
}

// The macro creates the application object before the test object, and font lookups need it. The
// moc output is included below because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
