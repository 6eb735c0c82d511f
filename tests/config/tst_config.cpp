/*
 * Feeds configuration bytes to the parser and compares what comes back with tables of expected
 * values; it also checks the defaults, the config file's location and the starter template. A
 * parse is expected to end in a ParsedConfig with a list of issues, a ConfigError for a wrong top
 * level, or a Json5Error with a position. Qt Test calls each _data slot first, then runs the slot
 * of the same name once per row. Most expected configurations are built by changing a fresh copy
 * of the defaults, so the defaults themselves are pinned separately with literal values.
 */
#include "config/ConfigParser.h"
#include "config/ConfigTemplate.h"
#include "config/RuvoConfig.h"

#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QtTest>

#include <functional>

using namespace ruvo;

// Test columns travel through QVariant, so both types must be declared as metatypes, at global
// scope and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(ruvo::RuvoConfig)
Q_DECLARE_METATYPE(ruvo::HostPlatform)

namespace ruvo {
// Lets QCOMPARE show both configurations when they differ.
char *toString(const RuvoConfig &config)
{
    // Booleans print as 0 or 1. A missing syntax path prints as (absent), so it can be told apart
    // from an empty one.
    const QString text = QStringLiteral("font=[%1] size=%2 tab=%3 spaces=%4 indent=%5 syntax=%6 exclude=[%7]")
                             .arg(config.fontNames.join(QLatin1Char('|')))
                             .arg(config.fontSize)
                             .arg(config.tabWidth)
                             .arg(config.tabInsertsSpaces)
                             .arg(config.autoIndent)
                             .arg(config.syntaxPath.value_or(QStringLiteral("(absent)")))
                             .arg(config.sidebarExclude.join(QLatin1Char('|')));
    // Qt Test releases the returned string with delete[], so it has to be a heap copy and not a
    // pointer into text.
    return qstrdup(qPrintable(text));
}
} // namespace ruvo

namespace {

// Builds the exact message that the parser must report for a rejected value, so a change of
// wording there has to be repeated here.
QString issueFor(const QString &key, const QString &expected)
{
    // The two-argument arg fills both places in one pass, so a percent sign in key is not taken
    // for a place marker.
    return QStringLiteral("ruvo-config.json: “%1” should be %2; using the default.").arg(key, expected);
}

const QString fontIssue = issueFor("font", "a font name or a list of font names");
// Also expected for zero, negative numbers and NaN, although those are numbers in the file.
const QString fontSizeIssue = issueFor("fontSize", "a number");
// Expected below 1 and for fractions, but not above 16: larger finite whole numbers become 16
// without an issue.
const QString tabWidthIssue = issueFor("tabWidth", "a whole number from 1 to 16");
const QString tabInsertsSpacesIssue = issueFor("tabInsertsSpaces", "true or false");
const QString autoIndentIssue = issueFor("autoIndent", "true or false");
const QString syntaxIssue = issueFor("syntax", "a file path");
const QString sidebarExcludeIssue = issueFor("sidebarExclude", "a list of names or patterns");

const QString topLevelError = QStringLiteral("ruvo-config.json: the top level must be an object { … }.");

// Each call starts from new defaults, so changes cannot leak from one row to another and a row
// names just the fields that it expects to differ.
RuvoConfig with(const std::function<void(RuvoConfig &)> &change)
{
    RuvoConfig config = defaultConfig();
    change(config);
    return config;
}

} // namespace

// The slots run in the order declared here. A _data slot is matched to its test by name alone, so
// the two must be renamed together.
class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void configLocation_data();
    void configLocation();
    void parseConfig_data();
    void parseConfig();
    void failures_data();
    void failures();
    void invalidUtf8_data();
    void invalidUtf8();
    void templateText_data();
    void templateText();
};

// The tables below take defaultConfig() as their own reference and would follow a changed default
// unnoticed. The literals here are what catches such a change.
void TestConfig::defaults()
{
    const RuvoConfig config = defaultConfig();
    QCOMPARE(config.fontNames, QStringList{"system"});
    QCOMPARE(config.fontSize, 14.0);
    QCOMPARE(config.tabWidth, 4);
    QCOMPARE(config.tabInsertsSpaces, false);
    QCOMPARE(config.autoIndent, false);
    QCOMPARE(config.syntaxPath, std::nullopt);
    QCOMPARE(config.sidebarExclude,
             (QStringList{".git", ".hg", ".svn", ".DS_Store", "node_modules", ".build", ".swiftpm", "DerivedData",
                          "xcuserdata", "__pycache__", "*.pyc", ".venv", ".idea"}));

    // Lists compare in order.
    RuvoConfig reordered = config;
    // The thirteen names are all different, so reversing them must give a different list.
    std::reverse(reordered.sidebarExclude.begin(), reordered.sidebarExclude.end());
    QVERIFY(!(reordered == config));
}

void TestConfig::configLocation_data()
{
    // A null QByteArray and an empty one mean different things in this column: QByteArray() leaves
    // the variable unset, QByteArray("") sets it to an empty value.
    QTest::addColumn<QByteArray>("configHome"); // XDG_CONFIG_HOME; null: unset
    QTest::addColumn<QString>("expected");      // below the temporary home

    QTest::newRow("unset") << QByteArray() << ".config/ruvo";
#ifndef Q_OS_MACOS
    // The @ stands for the temporary home, whose path is not known until the test itself runs.
    // Rows that set the variable are left out on macOS, where just the unset case is tested.
    QTest::newRow("absolute") << QByteArray("@/xdg/config") << "xdg/config/ruvo";
    QTest::newRow("trailing slash") << QByteArray("@/xdg/config/") << "xdg/config/ruvo";
    // The XDG rules ask for relative and empty values to be ignored.
    QTest::newRow("relative ignored") << QByteArray("xdg/config") << ".config/ruvo";
    QTest::newRow("empty ignored") << QByteArray("") << ".config/ruvo";
#endif
}

void TestConfig::configLocation()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);

    const test::TemporaryHome home;
    // The optional carries the difference between unset (nullopt) and set but empty, which a plain
    // QByteArray passed on by its contents would lose.
    std::optional<QByteArray> value;
    // With a home of /tmp/h, "@/xdg/config" becomes "/tmp/h/xdg/config". The relative and empty
    // values hold no @ and pass through unchanged.
    if (!configHome.isNull())
        value = configHome.replace('@', QFile::encodeName(home.path()));
    // Declared after home, so it is destroyed first, while the directory its value may point to
    // still has its owner.
    const test::ScopedVariable variable("XDG_CONFIG_HOME", value);

    // The comparison is of exact strings, so the trailing slash row also requires that no doubled
    // or final slash is left in the result.
    QCOMPARE(configDirectory(), home.filePath(expected));
    QCOMPARE(configURL(), QUrl::fromLocalFile(home.filePath(expected + "/ruvo-config.json")));
}

// Every row here must parse. A bad value for a known key costs that key its value and adds one
// issue, but does not fail the file.
void TestConfig::parseConfig_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<RuvoConfig>("expected");
    QTest::addColumn<QStringList>("issues");

    const RuvoConfig defaults = defaultConfig();
    // These helpers build an expected configuration that differs from the defaults in one field.
    const auto fonts = [](QStringList names) { return with([=](RuvoConfig &c) { c.fontNames = names; }); };
    const auto size = [](double points) { return with([=](RuvoConfig &c) { c.fontSize = points; }); };
    const auto tab = [](int width) { return with([=](RuvoConfig &c) { c.tabWidth = width; }); };
    const auto syntax = [](QString path) { return with([=](RuvoConfig &c) { c.syntaxPath = path; }); };
    const auto exclude = [](QStringList names) { return with([=](RuvoConfig &c) { c.sidebarExclude = names; }); };

    QTest::newRow("empty object") << QByteArray("{}") << defaults << QStringList{};
    // The three bytes of the mark must be skipped, not read as part of the text before the brace.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{tabWidth: 2}") << tab(2) << QStringList{};
    // Keys match exactly, including case: tabwidth: 9 leaves tabWidth at 4, and no issue mentions
    // the unknown key.
    QTest::newRow("unknown and misspelt keys ignored")
        << QByteArray("{fonts: 'Menlo', colour: 'red', tabwidth: 9}") << defaults << QStringList{};
    QTest::newRow("comments and trailing comma")
        << QByteArray("// top\n{\n  /* size */ fontSize: 16,\n  autoIndent: true, // why not\n}\n")
        << with([](RuvoConfig &c) {
               c.fontSize = 16;
               c.autoIndent = true;
           })
        << QStringList{};

    // font
    QTest::newRow("font: one string") << QByteArray("{font: 'Menlo'}") << fonts({"Menlo"}) << QStringList{};
    QTest::newRow("font: string kept untrimmed")
        << QByteArray("{font: ' Menlo '}") << fonts({" Menlo "}) << QStringList{};
    // An empty name is accepted and gives a list of one empty string, unlike the empty list below.
    QTest::newRow("font: empty string") << QByteArray("{font: ''}") << fonts({""}) << QStringList{};
    QTest::newRow("font: list in order")
        << QByteArray("{font: ['B', 'A', 'monospace']}") << fonts({"B", "A", "monospace"}) << QStringList{};
    // A font list needs at least one entry, whereas an empty sidebarExclude list is valid and
    // excludes nothing.
    QTest::newRow("font: empty list") << QByteArray("{font: []}") << defaults << QStringList{fontIssue};
    // One wrong element rejects the whole list; 'A' is not kept.
    QTest::newRow("font: list with a number") << QByteArray("{font: ['A', 1]}") << defaults << QStringList{fontIssue};
    QTest::newRow("font: number") << QByteArray("{font: 12}") << defaults << QStringList{fontIssue};
    QTest::newRow("font: boolean") << QByteArray("{font: true}") << defaults << QStringList{fontIssue};
    QTest::newRow("font: null") << QByteArray("{font: null}") << defaults << QStringList{fontIssue};
    QTest::newRow("font: object") << QByteArray("{font: {name: 'A'}}") << defaults << QStringList{fontIssue};

    // fontSize
    QTest::newRow("fontSize: integer") << QByteArray("{fontSize: 13}") << size(13) << QStringList{};
    QTest::newRow("fontSize: fraction") << QByteArray("{fontSize: 12.5}") << size(12.5) << QStringList{};
    // Positive sizes are brought into the range 8 to 72 without an issue.
    QTest::newRow("fontSize: 100 clamps to 72") << QByteArray("{fontSize: 100}") << size(72) << QStringList{};
    QTest::newRow("fontSize: 4 clamps to 8") << QByteArray("{fontSize: 4}") << size(8) << QStringList{};
    // The test for a positive value has to come before any rounding or clamping: 1e-300 is above
    // zero and becomes 8, while 0 is rejected.
    QTest::newRow("fontSize: tiny positive clamps to 8") << QByteArray("{fontSize: 1e-300}") << size(8) << QStringList{};
    // Infinity counts as a large positive size here, but tabWidth rejects it because it is not a
    // whole number.
    QTest::newRow("fontSize: Infinity clamps to 72") << QByteArray("{fontSize: Infinity}") << size(72) << QStringList{};
    QTest::newRow("fontSize: 0") << QByteArray("{fontSize: 0}") << defaults << QStringList{fontSizeIssue};
    QTest::newRow("fontSize: -3") << QByteArray("{fontSize: -3}") << defaults << QStringList{fontSizeIssue};
    QTest::newRow("fontSize: -Infinity") << QByteArray("{fontSize: -Infinity}") << defaults << QStringList{fontSizeIssue};
    // NaN fails every ordered comparison, so a plain clamp would not reliably catch it; it must
    // end up as the default.
    QTest::newRow("fontSize: NaN") << QByteArray("{fontSize: NaN}") << defaults << QStringList{fontSizeIssue};
    QTest::newRow("fontSize: true") << QByteArray("{fontSize: true}") << defaults << QStringList{fontSizeIssue};
    QTest::newRow("fontSize: string") << QByteArray("{fontSize: '14'}") << defaults << QStringList{fontSizeIssue};

    // tabWidth
    QTest::newRow("tabWidth: 2") << QByteArray("{tabWidth: 2}") << tab(2) << QStringList{};
    // What counts is the value, not the spelling: 3.0 is whole, and so is 1e300 below.
    QTest::newRow("tabWidth: 3.0 is whole") << QByteArray("{tabWidth: 3.0}") << tab(3) << QStringList{};
    QTest::newRow("tabWidth: hexadecimal") << QByteArray("{tabWidth: 0x8}") << tab(8) << QStringList{};
    QTest::newRow("tabWidth: 16") << QByteArray("{tabWidth: 16}") << tab(16) << QStringList{};
    QTest::newRow("tabWidth: 20 becomes 16") << QByteArray("{tabWidth: 20}") << tab(16) << QStringList{};
    QTest::newRow("tabWidth: 1e300 becomes 16") << QByteArray("{tabWidth: 1e300}") << tab(16) << QStringList{};
    // The limit must be applied before narrowing to int. Cut down to 32 bits, this number would be
    // -1 and would be rejected instead of becoming 16.
    QTest::newRow("tabWidth: largest integer becomes 16")
        << QByteArray("{tabWidth: 9223372036854775807}") << tab(16) << QStringList{};
    QTest::newRow("tabWidth: beyond 64 bits becomes 16")
        << QByteArray("{tabWidth: 99999999999999999999999}") << tab(16) << QStringList{};
    QTest::newRow("tabWidth: 2.5") << QByteArray("{tabWidth: 2.5}") << defaults << QStringList{tabWidthIssue};
    // Fractions are not rounded, neither 0.5 up to 1 nor 2.5 to a neighbour.
    QTest::newRow("tabWidth: 0.5") << QByteArray("{tabWidth: 0.5}") << defaults << QStringList{tabWidthIssue};
    QTest::newRow("tabWidth: 0") << QByteArray("{tabWidth: 0}") << defaults << QStringList{tabWidthIssue};
    // Negative zero equals zero, so it falls below the minimum of 1.
    QTest::newRow("tabWidth: -0.0") << QByteArray("{tabWidth: -0.0}") << defaults << QStringList{tabWidthIssue};
    QTest::newRow("tabWidth: -4") << QByteArray("{tabWidth: -4}") << defaults << QStringList{tabWidthIssue};
    QTest::newRow("tabWidth: -1e300") << QByteArray("{tabWidth: -1e300}") << defaults << QStringList{tabWidthIssue};
    QTest::newRow("tabWidth: Infinity") << QByteArray("{tabWidth: Infinity}") << defaults << QStringList{tabWidthIssue};
    QTest::newRow("tabWidth: NaN") << QByteArray("{tabWidth: NaN}") << defaults << QStringList{tabWidthIssue};
    QTest::newRow("tabWidth: string 4") << QByteArray("{tabWidth: '4'}") << defaults << QStringList{tabWidthIssue};
    QTest::newRow("tabWidth: true") << QByteArray("{tabWidth: true}") << defaults << QStringList{tabWidthIssue};

    // tabInsertsSpaces and autoIndent
    QTest::newRow("tabInsertsSpaces: true")
        << QByteArray("{tabInsertsSpaces: true}") << with([](RuvoConfig &c) { c.tabInsertsSpaces = true; })
        << QStringList{};
    // The result equals the defaults either way; the empty issue list is what shows that false was
    // accepted.
    QTest::newRow("tabInsertsSpaces: false") << QByteArray("{tabInsertsSpaces: false}") << defaults << QStringList{};
    // Numbers are not converted to booleans, just as true is not taken as the number 1 for
    // fontSize and tabWidth.
    QTest::newRow("tabInsertsSpaces: 1")
        << QByteArray("{tabInsertsSpaces: 1}") << defaults << QStringList{tabInsertsSpacesIssue};
    QTest::newRow("tabInsertsSpaces: string")
        << QByteArray("{tabInsertsSpaces: 'true'}") << defaults << QStringList{tabInsertsSpacesIssue};
    QTest::newRow("autoIndent: true")
        << QByteArray("{autoIndent: true}") << with([](RuvoConfig &c) { c.autoIndent = true; }) << QStringList{};
    QTest::newRow("autoIndent: 0") << QByteArray("{autoIndent: 0}") << defaults << QStringList{autoIndentIssue};
    QTest::newRow("autoIndent: null") << QByteArray("{autoIndent: null}") << defaults << QStringList{autoIndentIssue};

    // syntax
    QTest::newRow("syntax: relative path")
        << QByteArray("{syntax: 'syntax.json'}") << syntax("syntax.json") << QStringList{};
    // The parser keeps the leading space and the tilde; it neither trims nor expands the path.
    QTest::newRow("syntax: written as is") << QByteArray("{syntax: ' ~/x.json'}") << syntax(" ~/x.json") << QStringList{};
    // Null is a valid way to say that there is no syntax file. For font, autoIndent and
    // sidebarExclude it is an issue.
    QTest::newRow("syntax: null") << QByteArray("{syntax: null}") << defaults << QStringList{};
    // An empty path is rejected and syntaxPath stays nullopt, so it does not become a present but
    // empty path.
    QTest::newRow("syntax: empty string") << QByteArray("{syntax: ''}") << defaults << QStringList{syntaxIssue};
    QTest::newRow("syntax: number") << QByteArray("{syntax: 1}") << defaults << QStringList{syntaxIssue};
    QTest::newRow("syntax: boolean") << QByteArray("{syntax: false}") << defaults << QStringList{syntaxIssue};
    QTest::newRow("syntax: list") << QByteArray("{syntax: ['a']}") << defaults << QStringList{syntaxIssue};
    QTest::newRow("syntax: object") << QByteArray("{syntax: {}}") << defaults << QStringList{syntaxIssue};

    // sidebarExclude
    QTest::newRow("sidebarExclude: empty list") << QByteArray("{sidebarExclude: []}") << exclude({}) << QStringList{};
    QTest::newRow("sidebarExclude: list in order")
        << QByteArray("{sidebarExclude: ['*.o', 'build']}") << exclude({"*.o", "build"}) << QStringList{};
    QTest::newRow("sidebarExclude: null")
        << QByteArray("{sidebarExclude: null}") << defaults << QStringList{sidebarExcludeIssue};
    // A single string is not taken as a list of one here, although font allows that.
    QTest::newRow("sidebarExclude: string")
        << QByteArray("{sidebarExclude: '.git'}") << defaults << QStringList{sidebarExcludeIssue};
    QTest::newRow("sidebarExclude: list with a number")
        << QByteArray("{sidebarExclude: ['.git', 2]}") << defaults << QStringList{sidebarExcludeIssue};

    // several keys
    QTest::newRow("bad value leaves the others")
        << QByteArray("{fontSize: true, tabWidth: 8, font: 'Menlo'}")
        << with([](RuvoConfig &c) {
               c.tabWidth = 8;
               c.fontNames = {"Menlo"};
           })
        << QStringList{fontSizeIssue};
    // Issues follow a fixed key order, not the order in the file: sidebarExclude comes first in
    // the text and last in the list.
    QTest::newRow("three bad values in key order")
        << QByteArray("{sidebarExclude: 1, tabWidth: 0, font: []}") << defaults
        << QStringList{fontIssue, tabWidthIssue, sidebarExcludeIssue};
    QTest::newRow("all seven bad")
        << QByteArray("{sidebarExclude: 1, syntax: '', autoIndent: 1, tabInsertsSpaces: 0, tabWidth: 2.5,"
                      " fontSize: 0, font: null}")
        << defaults
        << QStringList{fontIssue,      fontSizeIssue, tabWidthIssue,      tabInsertsSpacesIssue,
                       autoIndentIssue, syntaxIssue,  sidebarExcludeIssue};
    // The braces fill RuvoConfig by position, so reordering its fields breaks this row. Each value
    // differs from its default, so a key that was ignored would show. The two neighbouring
    // booleans are both true, so swapping them would not.
    QTest::newRow("all seven good")
        << QByteArray("{font: ['Menlo', 'system'], fontSize: 11, tabWidth: 8, tabInsertsSpaces: true,"
                      " autoIndent: true, syntax: '/etc/syntax.json', sidebarExclude: ['target']}")
        << RuvoConfig{{"Menlo", "system"}, 11, 8, true, true, QStringLiteral("/etc/syntax.json"), {"target"}}
        << QStringList{};
}

void TestConfig::parseConfig()
{
    QFETCH(QByteArray, file);
    QFETCH(RuvoConfig, expected);
    QFETCH(QStringList, issues);

    // The namespace is required: inside the class, parseConfig alone would find the test slot.
    const ConfigParseResult result = ruvo::parseConfig(file);
    const auto *parsed = std::get_if<ParsedConfig>(&result);
    // get_if gives null when the result holds another alternative. QVERIFY then leaves the
    // function, so the lines below do not read through null.
    QVERIFY(parsed);
    QCOMPARE(parsed->config, expected);
    QCOMPARE(parsed->issues, issues);
}

// Two kinds of failure: text that is valid JSON5 but not an object, and text that the JSON5 reader
// cannot accept at all.
void TestConfig::failures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("configError"); // empty: the JSON5 reader's error

    // A list is refused even when it wraps a valid configuration object.
    QTest::newRow("top level list") << QByteArray("[{font: 'Menlo'}]") << topLevelError;
    QTest::newRow("top level string") << QByteArray("'font'") << topLevelError;
    QTest::newRow("top level number") << QByteArray("14") << topLevelError;
    QTest::newRow("top level null") << QByteArray("null") << topLevelError;
    QTest::newRow("empty file") << QByteArray("") << QString();
    QTest::newRow("missing value") << QByteArray("{font: }") << QString();
    QTest::newRow("unclosed object") << QByteArray("{font: 'Menlo',\n") << QString();
    // Anything after the first complete value is an error, even another valid object.
    QTest::newRow("two values") << QByteArray("{} {}") << QString();
}

void TestConfig::failures()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, configError);

    const ConfigParseResult result = ruvo::parseConfig(file);
    // The reader's wording is left open; what must hold is that there is a message and that its
    // position counts from 1.
    if (configError.isEmpty()) {
        const auto *error = std::get_if<Json5Error>(&result);
        QVERIFY(error);
        QVERIFY(!error->message.isEmpty());
        QVERIFY(error->line >= 1 && error->column >= 1);
    } else {
        const auto *error = std::get_if<ConfigError>(&result);
        QVERIFY(error);
        QCOMPARE(error->description, configError);
    }
}

// The position is that of the first byte of the bad sequence, with lines and columns counted from
// 1.
void TestConfig::invalidUtf8_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    QTest::newRow("stray byte first") << QByteArray("\xFF{}") << "invalid UTF-8 byte 0xFF" << 1 << 1;
    QTest::newRow("lead byte without continuation")
        << QByteArray("{\n  font: 'ab\xC3(',\n}") << "invalid UTF-8 byte 0xC3" << 2 << 12;
    // The mark takes no column. The brace is 1, the quote 2, é is 3, and the emoji is a surrogate
    // pair at 4 and 5, which puts the stray 80 at 6.
    QTest::newRow("column counts UTF-16 units after the mark")
        << QByteArray("\xEF\xBB\xBF{'\xC3\xA9\xF0\x9F\x98\x80\x80") << "invalid UTF-8 byte 0x80" << 1 << 6;
    QTest::newRow("CRLF is one line end")
        << QByteArray("{\r\n\r\n\xFE}") << "invalid UTF-8 byte 0xFE" << 3 << 1;
    // C0 AF and the E0 80 AF below both spell "/" in more bytes than needed, which UTF-8 forbids,
    // so the lead byte is already reported.
    QTest::newRow("overlong slash") << QByteArray("{'\xC0\xAF'}") << "invalid UTF-8 byte 0xC0" << 1 << 3;
    QTest::newRow("overlong three bytes") << QByteArray("{'\xE0\x80\xAF'}") << "invalid UTF-8 byte 0xE0" << 1 << 3;
    // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 may not encode.
    QTest::newRow("surrogate") << QByteArray("{'\xED\xA0\x80'}") << "invalid UTF-8 byte 0xED" << 1 << 3;
    // These bytes would decode to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("{'\xF4\x90\x80\x80'}") << "invalid UTF-8 byte 0xF4" << 1 << 3;
    // E2 announces three bytes and the file ends after two. The string is unclosed too, but the
    // encoding error is the one expected.
    QTest::newRow("cut off at the end") << QByteArray("{'\xE2\x82") << "invalid UTF-8 byte 0xE2" << 1 << 3;
}

void TestConfig::invalidUtf8()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(int, column);

    const ConfigParseResult result = ruvo::parseConfig(file);
    // Encoding errors arrive as the same type as syntax errors, so callers handle both in one way.
    const auto *error = std::get_if<Json5Error>(&result);
    QVERIFY(error);
    QCOMPARE(error->message, message);
    QCOMPARE(error->line, line);
    QCOMPARE(error->column, column);
}

void TestConfig::templateText_data()
{
    QTest::addColumn<ruvo::HostPlatform>("platform");
    // When the macOS text changes on purpose, its digest has to change with it. It is written in
    // lower case because toHex() gives lower case.
    QTest::addColumn<QByteArray>("sha256"); // empty: not pinned
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // The described text, byte for byte (1594 bytes, 34 lines).
    QTest::newRow("macOS") << HostPlatform::macOS
                           << QByteArray("7754725d21d820004db7d70e3ce56ff59dfe8b05da407d970ed8d9ef3aa06abd")
                           << QStringList{"installed on this Mac", "Font Book", "⌘I", "SF Mono"} << QStringList{};
    // Font Book, ⌘I and SF Mono do not exist there: the comments name what does.
    QTest::newRow("Linux") << HostPlatform::Linux << QByteArray()
                           << QStringList{"installed on this computer", "fc-list : family postscriptname",
                                          "\"monospace\" is the system's monospaced font"}
                           << QStringList{"Mac", "Font Book", "⌘", "SF Mono"};
}

// Written once on first use: it reads back as the defaults with highlighting
// turned on, and outside the font comments it is the same on every platform.
void TestConfig::templateText()
{
    QFETCH(ruvo::HostPlatform, platform);
    QFETCH(QByteArray, sha256);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    const QString text = configTemplate(platform);
    const QByteArray bytes = text.toUtf8();
    if (!sha256.isEmpty())
        QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), sha256);
    // The closing brace stands on its own line and is followed by a newline at the very end of the
    // file.
    QVERIFY(bytes.endsWith("\n}\n"));
    for (const QString &phrase : present)
        QVERIFY2(text.contains(phrase), qPrintable(phrase));
    for (const QString &phrase : absent)
        QVERIFY2(!text.contains(phrase), qPrintable(phrase));

    // Lines that differ from the macOS text are comments, all in one run.
    QStringList lines = text.split(QLatin1Char('\n'));
    // On the macOS row the text is compared with itself, so both lists run empty and the check
    // after the loops has nothing left to test.
    QStringList described = configTemplate(HostPlatform::macOS).split(QLatin1Char('\n'));
    // Strips the common start, then the common end: A B C against A X C leaves B and X. Each loop
    // stops when a list runs out, since first() and last() need an element.
    while (!lines.isEmpty() && !described.isEmpty() && lines.first() == described.first()) {
        lines.removeFirst();
        described.removeFirst();
    }
    while (!lines.isEmpty() && !described.isEmpty() && lines.last() == described.last()) {
        lines.removeLast();
        described.removeLast();
    }
    // Both sides are checked, so a setting found on just one platform fails too. An equal line
    // between two differing ones is still in the lists and must also be a comment.
    for (const QString &line : lines + described)
        QVERIFY2(line.startsWith(QLatin1String("  // ")), qPrintable(line));

    const ConfigParseResult result = ruvo::parseConfig(bytes);
    const auto *parsed = std::get_if<ParsedConfig>(&result);
    QVERIFY(parsed);
    QCOMPARE(parsed->issues, QStringList{});
    // The template must set no other value that differs from the defaults, so a changed default
    // also needs a changed template.
    QCOMPARE(parsed->config, with([](RuvoConfig &c) { c.syntaxPath = QStringLiteral("syntax.json"); }));
}

// The class is defined in this source file, so the moc output has to be included here, after it.
QTEST_MAIN(TestConfig)
#include "tst_config.moc"
