/*
 * Feeds JSON5 text through the syntax parser and pins what comes out: either one error for the
 * whole file, or a definition together with a list of issues. Most tests are a table of rows in a
 * `_data` slot and a slot that QtTest runs once per row, fetching the columns by name. Languages
 * from the main file and languages from separate files meet in the same parse, so the rows also
 * fix how the two sources override or dispute each other. Issues are compared as complete texts in
 * order, which makes wording, sorting and number of messages part of the contract.
 */
#include "syntax/SyntaxColor.h"
#include "syntax/SyntaxDefinitionParser.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QtTest>

using namespace ruvo;

namespace {

// (language name, JSON5 text) in the order the store would hand them in.
using Files = QList<std::pair<QString, QString>>;

// Ends the whole run on malformed text, because that is a mistake in the test's own literals.
// Returning the value directly lets it stand inside an expression, which QVERIFY could not do in a
// function that is not void.
Json5Value json5(const QString &text)
{
    Json5Result result = parseJson5(text);
    if (!result.value)
        qFatal("bad JSON5 in the test itself: %s", qPrintable(result.error.description()));
    return *result.value;
}

// Keeps the given order, so a row can hand files in unsorted and show that the parser sorts its
// messages. The path built here, such as "syntax/rust.syntax", is the source the expected issues
// quote.
QList<LanguageFile> languageFiles(const Files &files)
{
    QList<LanguageFile> list;
    for (const auto &[name, text] : files)
        list.append({name, QStringLiteral("syntax/%1.syntax").arg(name), json5(text)});
    return list;
}

// "extension=language" for every entry, in extension order.
QStringList summary(const SyntaxDefinition &definition)
{
    // A language appears once per extension: one with 'c' and 'h' gives "c=c" and "h=c". A
    // language that was skipped or switched off leaves no entry at all.
    QStringList entries;
    for (auto it = definition.languagesByExtension().cbegin(); it != definition.languagesByExtension().cend(); ++it)
        entries << it.key() + u'=' + it.value()->name;
    return entries;
}

// For tests in which the file as a whole must be accepted; both error alternatives end the run
// alike. Issues are not an error here and stay in the returned value for the caller to compare.
ParsedSyntaxDefinition parseOrFail(const QByteArray &bytes, const QList<LanguageFile> &files,
                                   const QString &label = QStringLiteral("syntax.json"))
{
    SyntaxParseResult result = parseSyntaxDefinition(bytes, label, files);
    if (auto *parsed = std::get_if<ParsedSyntaxDefinition>(&result))
        return std::move(*parsed);
    // qFatal does not return, so no value has to follow it.
    qFatal("the syntax file failed as a whole");
}

// The order red, green, blue, alpha must match the lists in the colour rows.
QList<double> components(const RGBA &c)
{
    return {c.red, c.green, c.blue, c.alpha};
}

} // namespace

// QtTest finds the private slots through the meta-object and pairs a test with the slot of the
// same name plus `_data`. Renaming one without the other leaves the test without its rows.
class TestSyntaxDefinition : public QObject {
    Q_OBJECT

private slots:
    void issuesAndLanguages_data();
    void issuesAndLanguages();
    void wholeFileFailures_data();
    void wholeFileFailures();
    void colorValues_data();
    void colorValues();
    void languageFor_data();
    void languageFor();
    void exampleFilesBuildSharedLanguages();
};

void TestSyntaxDefinition::issuesAndLanguages_data()
{
    QTest::addColumn<QString>("syntaxFile");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("issues");
    QTest::addColumn<QStringList>("languages");

    // The smallest accepted language: one extension, filled in by arg(), and an empty rule list.
    const QString valid = QStringLiteral("{ extensions: ['%1'], rules: [] }");

    QTest::newRow("empty object") << "{}" << Files{} << QStringList{} << QStringList{};
    QTest::newRow("colours without languages")
        << "{ colors: { a: '#000000' } }" << Files{} << QStringList{} << QStringList{};

    // A "colors" of the wrong type counts as no colours, so rule 1 is skipped for naming one.
    // Losing its only rule does not cost language “x” its extension.
    QTest::newRow("colors not an object")
        << "{ colors: ['#000000'], languages: { x: { extensions: ['x'], rules: [{ scope: 'a', match: 'a' }] } } }"
        << Files{}
        << QStringList{"syntax.json: “colors” should be an object; no colours defined.",
                       "syntax.json: language “x”, rule 1: no colour defined for “a”; skipped."}
        << QStringList{"x=x"};

    // Written as zeta, alpha, mid, ok, grid but reported alphabetically. The four fail for
    // different reasons: five digits, no hash, no "dark", and digits that are not hexadecimal.
    // “ok” passes because spaces and tabs around the value are allowed, so rule 2 raises no issue.
    QTest::newRow("bad colours by name, and a rule naming one")
        << "{ colors: { zeta: '#1E90F', alpha: '1E90FF', mid: { light: '#000000' }, ok: ' #1E90FF\t',"
           "            grid: '#GG0000' },"
           "  languages: { l: { extensions: ['l'], rules: [{ scope: 'zeta', match: 'z' },"
           "                                               { scope: 'ok', match: 'o' }] } } }"
        << Files{}
        << QStringList{
               R"(syntax.json: colour “alpha” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)",
               R"(syntax.json: colour “grid” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)",
               R"(syntax.json: colour “mid” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)",
               R"(syntax.json: colour “zeta” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)",
               "syntax.json: language “l”, rule 1: no colour defined for “zeta”; skipped."}
        << QStringList{"l=l"};

    // U+1F600 is stored as D83D DE00, and D83D is below FF01, so comparing UTF-16 units would put
    // the emoji first. By code point FF01 comes before 1F600, which is the order expected here.
    QTest::newRow("names in code-point order, not UTF-16 order")
        << "{ colors: { '\\uD83D\\uDE00': 1, '\\uFF01': 2 } }" << Files{}
        << QStringList{
               R"(syntax.json: colour “！” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)",
               R"(syntax.json: colour “😀” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)"}
        << QStringList{};

    // A broken "languages" costs only the entries of the main file; the separate file still
    // supplies "rs".
    QTest::newRow("languages not an object; files still read")
        << "{ languages: 3 }" << Files{{"rust", valid.arg("rs")}}
        << QStringList{"syntax.json: “languages” should be an object; nothing to highlight."}
        << QStringList{"rs=rust"};

    // In “c” the number, the empty string and the lone dot are each unusable, which amounts to
    // having no extensions. A bare string (“f”) or an object (“e”) does not stand in for a list,
    // while the empty rule list of “g” is enough.
    QTest::newRow("language problems, by name")
        << "{ languages: { b: 5, a: { rules: [] }, c: { extensions: [1, '', '.'], rules: [] },"
           "               d: { extensions: ['d'] }, e: { extensions: ['e'], rules: {} },"
           "               f: { extensions: 'f', rules: [] }, g: { extensions: ['g'], rules: [] } } }"
        << Files{}
        << QStringList{
               "syntax.json: language “a” has no “extensions”; skipped.",
               R"(syntax.json: language “b” should be an object { "extensions": …, "rules": … }; skipped.)",
               "syntax.json: language “c” has no “extensions”; skipped.",
               "syntax.json: language “d” has no “rules” list; skipped.",
               "syntax.json: language “e” has no “rules” list; skipped.",
               "syntax.json: language “f” has no “extensions”; skipped."}
        << QStringList{"g=g"};

    // Numbers count array elements from 1, rejected ones included, so a message points at the
    // element as written. The pattern '(a)(b)' has two groups, hence the range 0…2; an explicit
    // null is rejected, not read as absent. Rule 4 lacks both a known colour and a "match" and
    // gets one message, about the colour. Rules 17 to 20 (groups 2, 2.0, 0 and none given) pass
    // and add no issue.
    QTest::newRow("rule reasons, numbered by element")
        << "{ colors: { c: '#000000' } }"
        << Files{{"rust",
                  "{ extensions: ['rs'], rules: ["
                  "  7, { match: 'a' }, { scope: 1, match: 'a' }, { scope: 'nope' }, { scope: 'c' },"
                  "  { scope: 'c', match: '' }, { scope: 'c', match: 5 }, { scope: 'c', match: '(' },"
                  "  { scope: 'c', match: '(a)(b)', group: 3 }, { scope: 'c', match: '(a)(b)', group: -1 },"
                  "  { scope: 'c', match: '(a)(b)', group: 1.5 }, { scope: 'c', match: '(a)(b)', group: true },"
                  "  { scope: 'c', match: '(a)(b)', group: null }, { scope: 'c', match: '(a)(b)', group: '1' },"
                  "  { scope: 'c', match: '(a)(b)', group: Infinity }, { scope: 'c', match: '(a)(b)', group: NaN },"
                  "  { scope: 'c', match: '(a)(b)', group: 2 }, { scope: 'c', match: '(a)(b)', group: 2.0 },"
                  "  { scope: 'c', match: 'a', group: 0 }, { scope: 'c', match: '(a)' } ] }"}}
        << QStringList{
               "syntax/rust.syntax: this language, rule 1: should be an object with “scope” and “match”; skipped.",
               "syntax/rust.syntax: this language, rule 2: missing “scope”; skipped.",
               "syntax/rust.syntax: this language, rule 3: missing “scope”; skipped.",
               "syntax/rust.syntax: this language, rule 4: no colour defined for “nope”; skipped.",
               "syntax/rust.syntax: this language, rule 5: missing “match”; skipped.",
               "syntax/rust.syntax: this language, rule 6: missing “match”; skipped.",
               "syntax/rust.syntax: this language, rule 7: missing “match”; skipped.",
               "syntax/rust.syntax: this language, rule 8: “match” is not a valid regular expression; skipped.",
               "syntax/rust.syntax: this language, rule 9: “group” must be 0…2 for this pattern; skipped.",
               "syntax/rust.syntax: this language, rule 10: “group” must be 0…2 for this pattern; skipped.",
               "syntax/rust.syntax: this language, rule 11: “group” must be 0…2 for this pattern; skipped.",
               "syntax/rust.syntax: this language, rule 12: “group” must be 0…2 for this pattern; skipped.",
               "syntax/rust.syntax: this language, rule 13: “group” must be 0…2 for this pattern; skipped.",
               "syntax/rust.syntax: this language, rule 14: “group” must be 0…2 for this pattern; skipped.",
               "syntax/rust.syntax: this language, rule 15: “group” must be 0…2 for this pattern; skipped.",
               "syntax/rust.syntax: this language, rule 16: “group” must be 0…2 for this pattern; skipped."}
        << QStringList{"rs=rust"};

    // On its own, `rust: 5` would be reported as not being an object. The file of that name
    // replaces the entry before it can raise an issue, and “go” is untouched.
    QTest::newRow("language file wins over a same-named entry, silently")
        << "{ languages: { rust: 5, go: { extensions: ['go'], rules: [] } } }"
        << Files{{"rust", valid.arg("rs")}} << QStringList{} << QStringList{"go=go", "rs=rust"};

    // Only "h" is shared, yet "cpp", "hpp" and "c" vanish with it, since a disputed language is
    // dropped whole. The files arrive with cpp first, but the message names “c” first.
    QTest::newRow("a dispute switches every claimant off entirely")
        << "{}"
        << Files{{"cpp", "{ extensions: ['cpp', 'h', 'hpp'], rules: [] }"},
                 {"c", "{ extensions: ['c', 'h'], rules: [] }"},
                 {"go", valid.arg("go")}}
        << QStringList{".h is claimed by “c” (syntax/c.syntax) and “cpp” (syntax/cpp.syntax); "
                       "those languages are off until only one claims it."}
        << QStringList{"go=go"};

    // The previous pair with "h" taken out of cpp: all remaining extensions of both languages work
    // again.
    QTest::newRow("no dispute once only one claims it")
        << "{}"
        << Files{{"cpp", "{ extensions: ['cpp', 'hpp'], rules: [] }"},
                 {"c", "{ extensions: ['c', 'h'], rules: [] }"}}
        << QStringList{} << QStringList{"c=c", "cpp=cpp", "h=c", "hpp=cpp"};

    // Case is folded and a leading dot dropped, so all four become "rs". A language repeating its
    // own extension is not in dispute with itself.
    QTest::newRow("spellings of one extension are one claim")
        << "{}" << Files{{"rust", "{ extensions: ['Rs', '.rs', 'rs', 'RS'], rules: [] }"}}
        << QStringList{} << QStringList{"rs=rust"};

    // “b” and “zed” list 'y' before 'x', but the disputes are reported with .x first. Both take
    // part in two disputes and must be named in each: being switched off for .x may not hide them
    // from .y.
    QTest::newRow("disputes by extension, claimants by name with their source")
        << "{ languages: { zed: { extensions: ['y', 'x'], rules: [] } } }"
        << Files{{"b", "{ extensions: ['y', 'x'], rules: [] }"}, {"a", valid.arg("x")}}
        << QStringList{".x is claimed by “a” (syntax/a.syntax) and “b” (syntax/b.syntax) and “zed” (syntax.json); "
                       "those languages are off until only one claims it.",
                       ".y is claimed by “b” (syntax/b.syntax) and “zed” (syntax.json); "
                       "those languages are off until only one claims it."}
        << QStringList{};

    // One problem of every stage in a single parse. “m” loses its only rule and still claims "q",
    // so it is disputed with “c” from a file; its rule issue is kept although it ends up off.
    QTest::newRow("order: colours, syntax-file languages, files by name, disputes")
        << "{ colors: { zz: 1 }, languages: { m: { extensions: ['q'], rules: [{ scope: 'nope', match: 'a' }] } } }"
        << Files{{"b", "5"}, {"a", "{ rules: [] }"}, {"c", valid.arg("q")}}
        << QStringList{
               R"(syntax.json: colour “zz” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)",
               "syntax.json: language “m”, rule 1: no colour defined for “nope”; skipped.",
               "syntax/a.syntax: this language has no “extensions”; skipped.",
               R"(syntax/b.syntax: this language should be an object { "extensions": …, "rules": … }; skipped.)",
               ".q is claimed by “c” (syntax/c.syntax) and “m” (syntax.json); "
               "those languages are off until only one claims it."}
        << QStringList{};
}

void TestSyntaxDefinition::issuesAndLanguages()
{
    QFETCH(QString, syntaxFile);
    QFETCH(Files, files);
    QFETCH(QStringList, issues);
    QFETCH(QStringList, languages);

    // The first failing comparison leaves the slot, so a changed message hides the language
    // comparison of that row.
    const ParsedSyntaxDefinition parsed = parseOrFail(syntaxFile.toUtf8(), languageFiles(files));
    QCOMPARE(parsed.issues, issues);
    QCOMPARE(summary(parsed.definition), languages);
}

void TestSyntaxDefinition::wholeFileFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("label");
    // Empty for a JSON5 reader error, else the ConfigError's complete text.
    QTest::addColumn<QString>("configError");
    // A line of 0 means that the row does not check the position.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    QTest::newRow("empty file") << QByteArray() << "syntax.json" << QString() << 0 << 0;
    QTest::newRow("not JSON5") << QByteArray("{ colors: }") << "syntax.json" << QString() << 0 << 0;
    QTest::newRow("invalid UTF-8") << QByteArray("{\n  a: '\xff' }") << "syntax.json" << QString() << 2 << 7;
    QTest::newRow("top level a list") << QByteArray("[]") << "syntax.json"
                                      << "syntax.json: the top level must be an object { … }." << 0 << 0;
    // The text is readable JSON5, comment included, so it fails only for its top-level type. The
    // other label shows that the message takes its file name from the argument.
    QTest::newRow("top level a string, other label")
        << QByteArray("// just a string\n'x'") << "colors.json"
        << "colors.json: the top level must be an object { … }." << 0 << 0;
    QTest::newRow("top level null") << QByteArray("null") << "syntax.json"
                                    << "syntax.json: the top level must be an object { … }." << 0 << 0;
}

void TestSyntaxDefinition::wholeFileFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, label);
    QFETCH(QString, configError);
    QFETCH(int, line);
    QFETCH(int, column);

    const SyntaxParseResult result = parseSyntaxDefinition(bytes, label, {});
    // The expected text also selects the kind of error: if there is one, the reader must have
    // succeeded and the structure check failed.
    if (!configError.isEmpty()) {
        QVERIFY(std::holds_alternative<ConfigError>(result));
        QCOMPARE(std::get<ConfigError>(result).description, configError);
        return;
    }
    QVERIFY(std::holds_alternative<Json5Error>(result));
    const Json5Error &error = std::get<Json5Error>(result);
    // The wording of reader errors is left open; it only must not be empty.
    QVERIFY2(!error.message.isEmpty(), qPrintable(error.description()));
    if (line > 0) {
        QCOMPARE(error.line, line);
        QCOMPARE(error.column, column);
    }
}

void TestSyntaxDefinition::colorValues_data()
{
    QTest::addColumn<QString>("value"); // JSON5
    QTest::addColumn<QList<double>>("light");
    QTest::addColumn<QList<double>>("dark"); // both empty: rejected

    // Two digits per component: 0x1E is 30, 0x90 is 144 and 0xFF gives 1.0. With six digits alpha
    // is 1.0.
    const QList<double> dodgerBlue{0x1e / 255.0, 0x90 / 255.0, 1.0, 1.0};
    const QList<double> none;

    // A single string sets the light and the dark colour alike.
    QTest::newRow("spaces around") << "' #1E90FF '" << dodgerBlue << dodgerBlue;
    QTest::newRow("tabs around, lowercase") << "'\\t#1e90ff\\t'" << dodgerBlue << dodgerBlue;
    // Alpha comes last, unlike the "#AARRGGBB" form QColor reads: the final 80 is 128 of 255,
    // about 0.5.
    QTest::newRow("eight digits: alpha")
        << "'#1E90FF80'" << QList<double>{0x1e / 255.0, 0x90 / 255.0, 1.0, 128 / 255.0}
        << QList<double>{0x1e / 255.0, 0x90 / 255.0, 1.0, 128 / 255.0};
    // The two colours are independent: the dark one is white with alpha 0, the light one has the
    // default alpha of 1.
    QTest::newRow("light and dark, other keys ignored")
        << "{ light: '#000000', dark: '#FFFFFF00', note: 1 }" << QList<double>{0, 0, 0, 1}
        << QList<double>{1, 1, 1, 0};

    QTest::newRow("five digits") << "'#1E90F'" << none << none;
    QTest::newRow("seven digits") << "'#1E90FF8'" << none << none;
    QTest::newRow("no hash") << "'1E90FF'" << none << none;
    QTest::newRow("not hexadecimal") << "'#GG0000'" << none << none;
    // After the hash come eight characters, the right count, but a general number parser may take
    // the plus sign. Each character has to be a hexadecimal digit, not just the whole convertible.
    QTest::newRow("signed number") << "'#+1E90FF0'" << none << none;
    QTest::newRow("space after hash") << "'# 1E90FF'" << none << none;
    // Only spaces and tabs may surround the value, so QString::trimmed(), which also removes
    // newlines, would accept too much.
    QTest::newRow("newline around") << "'\\n#1E90FF'" << none << none;
    QTest::newRow("empty string") << "''" << none << none;
    // Valid JSON5 for a hexadecimal number, but a colour has to be a string.
    QTest::newRow("number") << "0x1E90FF" << none << none;
    QTest::newRow("null") << "null" << none << none;
    // An object needs both variants, and one bad variant rejects the colour as a whole; there is
    // no falling back from one to the other.
    QTest::newRow("only light") << "{ light: '#000000' }" << none << none;
    QTest::newRow("dark not a string") << "{ light: '#000000', dark: 0 }" << none << none;
    QTest::newRow("dark not a colour") << "{ light: '#000000', dark: 'black' }" << none << none;
}

void TestSyntaxDefinition::colorValues()
{
    QFETCH(QString, value);
    QFETCH(QList<double>, light);
    QFETCH(QList<double>, dark);

    const std::optional<SyntaxColor> color = SyntaxColor::fromJson5(json5(value));
    // Rows leave both lists empty or neither, so testing one is enough.
    if (light.isEmpty()) {
        QVERIFY(!color);
        return;
    }
    QVERIFY(color);
    QCOMPARE(components(color->light), light);
    QCOMPARE(components(color->dark), dark);
}

void TestSyntaxDefinition::languageFor_data()
{
    QTest::addColumn<std::optional<QUrl>>("location");
    QTest::addColumn<QString>("language"); // empty: none

    // Rows must supply exactly the column's type, so the URL is wrapped in an optional here.
    const auto file = [](const QString &path) { return std::optional<QUrl>(QUrl::fromLocalFile(path)); };
    QTest::newRow("extension in capitals") << file("/work/Main.RS") << "rust";
    // The lookup uses "gz", not "tar.gz". By the same rule "lib.rs.orig" below finds nothing,
    // although "rs" is known.
    QTest::newRow("only the last extension counts") << file("/work/a.tar.gz") << "gzip";
    QTest::newRow("last extension unknown") << file("/work/lib.rs.orig") << QString();
    QTest::newRow("untitled document") << std::optional<QUrl>() << QString();
    QTest::newRow("no extension") << file("/work/Makefile") << QString();
    // The dot has to be sought in the file name alone; searching the whole path would find ".rs"
    // in the folder.
    QTest::newRow("dot only in the folder name") << file("/work/src.rs/Makefile") << QString();
    // The extension is empty here, which is the same as having none.
    QTest::newRow("name ending in a dot") << file("/work/notes.") << QString();
}

void TestSyntaxDefinition::languageFor()
{
    QFETCH(std::optional<QUrl>, location);
    QFETCH(QString, language);

    const ParsedSyntaxDefinition parsed = parseOrFail(
        "{ languages: { rust: { extensions: ['rs'], rules: [] }, gzip: { extensions: ['gz'], rules: [] } } }", {});
    const std::shared_ptr<const SyntaxLanguage> found = parsed.definition.languageFor(location);
    // A null result is turned into an empty name, which is how the rows spell "no language".
    QCOMPARE(found ? found->name : QString(), language);
    // A default-constructed definition has no languages and must answer null for the same
    // locations, the empty one included.
    QVERIFY(!SyntaxDefinition().languageFor(location));
}

void TestSyntaxDefinition::exampleFilesBuildSharedLanguages()
{
    // Read the example the way the configuration store reads a syntax folder.
    const QDir folder(QStringLiteral(RUVO_TEST_DATA "/syntax"));
    // The per-language files sit in a folder "syntax" inside the one that holds syntax.json.
    const QDir languageFolder(folder.filePath(QStringLiteral("syntax")));
    QList<LanguageFile> files;
    for (const QString &name : languageFolder.entryList({"*.syntax"}, QDir::Files, QDir::Name)) {
        // The language's name is the file name without its last suffix: "ini.syntax" gives "ini".
        // The relative path is what issues would show.
        files.append({QFileInfo(name).completeBaseName(), QStringLiteral("syntax/") + name,
                      json5(QString::fromUtf8(test::readFile(languageFolder.filePath(name))))});
    }

    const ParsedSyntaxDefinition parsed = parseOrFail(test::readFile(folder.filePath("syntax.json")), files);
    // An empty list means that every colour, rule and extension in the example was accepted.
    QCOMPARE(parsed.issues, QStringList{});
    QCOMPARE(summary(parsed.definition), (QStringList{"cfg=ini", "conf=ini", "ini=ini", "log=log"}));

    const auto ini = parsed.definition.languageFor(QUrl::fromLocalFile("/etc/app.ini"));
    QVERIFY(ini);
    // One language object behind all its extensions: editors compare by identity.
    QCOMPARE(parsed.definition.languageFor(QUrl::fromLocalFile("/etc/app.cfg")), ini);
    // Checked before rule 2 is read, since a failing QCOMPARE leaves the slot and at() needs a
    // valid index.
    QCOMPARE(ini->rules.size(), 5);
    const SyntaxRule &key = ini->rules.at(2);
    QCOMPARE(key.scope, QStringLiteral("key"));
    QCOMPARE(key.group, 1);
    // The group leaves out indentation and equals sign: in "  name = 1" the match runs up to "=",
    // while group 1 is just "name". That is why the rule's group is 1 and not 0.
    QCOMPARE(key.regex->pattern(), QStringLiteral("^[ \\t]*([\\w.-]+)[ \\t]*="));
    QCOMPARE(key.regex->captureGroupCount(), 1);
    // fromHex() can come back empty; the dereference relies on these literals being valid
    // six-digit colours.
    QCOMPARE(key.color.light, *RGBA::fromHex("#D73A49"));
    QCOMPARE(key.color.dark, *RGBA::fromHex("#FF7B72"));
}

// Runs under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSyntaxDefinition)
#include "tst_syntaxdefinition.moc"
