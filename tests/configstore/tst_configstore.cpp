/*
 * Exercises the configuration store against real files in a temporary home, from the first launch
 * through edits, breakage and deletion. Tests write files, then call reload(), reloadIfChanged(),
 * noteSaved() or ensureConfigFiles(), and look at the resulting configuration, the languages and
 * the list of issues. The issue list is up to date at once, while the alert for it is queued and
 * appears only after events have run. The number of syntaxChanged signals serves as a count of
 * reloads that took effect. The syntax files that ship as resources are tested too, for errors,
 * contrast and the tokens they paint.
 */
#include "config/ConfigStore.h"
#include "config/ConfigTemplate.h"
#include "syntax/SyntaxDefinitionParser.h"
#include "syntax/SyntaxTokenizer.h"

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace ruvo;

namespace {

const QString kAlertMessage = QStringLiteral("There is a problem with ruvo’s configuration.");
// Follows the last issue, or the line that counts the ones left out.
const QString kClosing = QStringLiteral("\n\nEverything else in the configuration is in effect.");

// The path is relative, so it is looked up in the folder of the configuration file.
const QByteArray kConfig = "{ syntax: 'syntax.json' }";
const QByteArray kSyntax = "{ colors: { word: '#112233' } }";

// A language claiming one extension and painting every word.
QByteArray language(const QByteArray &extension)
{
    // Two levels of escaping are at work: the C++ literal yields two backslashes, and JSON5 turns
    // these into the single one of the pattern \w+.
    return "{ extensions: ['" + extension + "'], rules: [{ scope: 'word', match: '\\\\w+' }] }";
}

QString colourIssue(const QString &label, const QString &name)
{
    // Both values go into one arg() call, which replaces them in a single pass, so a percent sign
    // inside the label cannot be taken for a placeholder.
    return QStringLiteral(R"(%1: colour “%2” should be "#RRGGBB" or { "light": …, "dark": … }; skipped.)")
        .arg(label, name);
}

// Files rewritten within one clock tick can keep their stamp; moving the date
// on makes every rewrite in these tests a visible change.
bool touch(const QString &path)
{
    // setFileTime() works only on an open file. ReadWrite opens it without cutting off its
    // content, which WriteOnly would do.
    QFile file(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified.addSecs(10), QFileDevice::FileModificationTime);
}

// A fresh store in a temporary HOME whose alerts come from a script.
struct Fixture {
    // The order of the members matters: HOME must be redirected and the dialogs scripted before
    // the store exists, and the spy needs a finished store to connect to. Destruction runs the
    // other way round.
    test::TemporaryHome home;
    test::ScopedScriptedDialogs dialogs;
    ConfigStore store;
    // The store sends this signal even when the same syntax is assigned again, so it counts
    // reloads rather than differences. A configuration that cannot be read leaves the count alone.
    QSignalSpy reloads{&store, &ConfigStore::syntaxChanged};

    QString path(const QString &relative) const { return home.filePath(QStringLiteral(".config/ruvo/") + relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }

    bool write(const QString &relative, const QByteArray &bytes)
    {
        // Asked before writing, because afterwards the file is always there. A new file is a
        // visible change by itself; only a rewritten one needs its date moved.
        const bool existed = QFileInfo::exists(path(relative));
        return test::writeFile(path(relative), bytes) && (!existed || touch(path(relative)));
    }

    // Configuration, syntax file and one language file ("lng"), loaded without issue.
    bool loadBasics()
    {
        if (!write(QStringLiteral("ruvo-config.json"), kConfig) || !write(QStringLiteral("syntax.json"), kSyntax)
            || !write(QStringLiteral("syntax/lang.syntax"), language("lng")))
            return false;
        // The files exist before the store first looks, so this counts as reload number one in the
        // tests that follow.
        store.reload(ConfigStore::Force::No);
        // Returns false on any issue as well, so a caller that wraps this in QVERIFY starts from a
        // clean alert history.
        return store.lastReportedIssues().isEmpty() && languageOf(QStringLiteral("a.lng")) == u"lang";
    }

    QString languageOf(const QString &fileName) const
    {
        // Only the name counts for the match, so the file need not exist. The result is empty when
        // no language claims it.
        const auto found = store.syntax().languageFor(QUrl::fromLocalFile(QStringLiteral("/any/") + fileName));
        return found ? found->name : QString();
    }

    // The alerts shown once the queued work has run.
    QList<Alert> alerts()
    {
        // The store queues its alert, so events have to run first. The list returned is the whole
        // history of the fixture, which is why later checks in a test expect 2 or 3.
        QCoreApplication::processEvents();
        return dialogs->alerts();
    }
};

// Parses the resources directly, without a store or a home folder. It returns a value, so QVERIFY,
// which leaves with a bare return, cannot be used here; a broken resource ends the program through
// qFatal instead.
SyntaxDefinition shippedDefinition()
{
    QList<LanguageFile> files;
    for (const QString &resource : ConfigStore::resourceSyntaxFiles()) {
        QFile file(resource);
        file.open(QIODevice::ReadOnly);
        const Json5Result spec = parseJson5(QString::fromUtf8(file.readAll()));
        if (!spec.value)
            qFatal("%s: %s", qPrintable(resource), qPrintable(spec.error.description()));
        const QString name = QFileInfo(resource).fileName();
        // The base name becomes the language's name, “rust” for rust.syntax, and the path with its
        // folder is the label used in issues.
        files.append({QFileInfo(resource).completeBaseName(), QStringLiteral("syntax/") + name, *spec.value});
    }
    QFile syntaxFile(QStringLiteral(":/syntax.json"));
    syntaxFile.open(QIODevice::ReadOnly);
    SyntaxParseResult result = parseSyntaxDefinition(syntaxFile.readAll(), QStringLiteral("syntax.json"), files);
    // The result holds either a definition or something else. A definition that carries issues is
    // refused too, since shipped files have to be flawless.
    const auto *parsed = std::get_if<ParsedSyntaxDefinition>(&result);
    if (!parsed || !parsed->issues.isEmpty())
        qFatal("the shipped syntax files have issues");
    return parsed->definition;
}

// The WCAG contrast ratio, from 1 for equal colours up to 21: black on white gives (1 + 0.05) / (0
// + 0.05) = 21. Lighter and darker are sorted out inside, so swapping the two colours changes
// nothing. Alpha is not taken into account.
double contrast(const RGBA &foreground, const QColor &background)
{
    const auto luminance = [](double r, double g, double b) {
        // Undoes the sRGB curve, for components from 0 to 1. Near black the curve is a straight
        // line, hence the two branches.
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const double a = luminance(foreground.red, foreground.green, foreground.blue);
    const double b = luminance(background.redF(), background.greenF(), background.blueF());
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

class TestConfigStore : public QObject {
    Q_OBJECT

private slots:
    // Slots run in the order listed here. Tests that touch the disk build their own Fixture, so no
    // file or alert passes from one to the next.
    void shippedResourcesLoadWithoutIssues();
    void shippedColoursReadOnLightAndDark();
    void shippedLanguagesPaint_data();
    void shippedLanguagesPaint();

    void firstLaunchWithoutFolderUsesDefaults();
    void ensureConfigFilesCreatesOnlyWhatIsMissing();
    void ensureConfigFilesNeverOverwrites();
    void ensureConfigFilesReportsFailure();

    void reportShowsTwelveIssues_data();
    void reportShowsTwelveIssues();
    void sameIssuesAreNotRepeatedUnlessSaved();
    void brokenConfigFallsBackOnlyOnFirstLoad();
    void configNotifiesOnlyWhenItDiffers();
    void brokenSyntaxFileKeepsItsHighlighting_data();
    void brokenSyntaxFileKeepsItsHighlighting();
    void brokenLanguageFileKeepsLastGoodContent_data();
    void brokenLanguageFileKeepsLastGoodContent();
    void deletedConfigRevertsToDefaults();
    void specialFilesAreIssues_data();
    void specialFilesAreIssues();
    void reloadIfChangedWatchesEveryFile_data();
    void reloadIfChangedWatchesEveryFile();
    void noteSavedReloadsOnlyForOwnFiles_data();
    void noteSavedReloadsOnlyForOwnFiles();
    void syntaxPathLookup_data();
    void syntaxPathLookup();
    void issueOrder();
};

void TestConfigStore::shippedResourcesLoadWithoutIssues()
{
    Fixture f;
    // Creates the files and loads them too, so no separate reload is needed before asking for
    // languages.
    const ConfigStore::EnsureResult result = f.store.ensureConfigFiles();
    QCOMPARE(result.failure, std::nullopt);
    QCOMPARE(f.store.lastReportedIssues(), QStringList());

    const QStringList extensions{"c", "h", "cpp", "py", "rs", "go", "js", "ts", "json", "md",
                                 "sh", "html", "css", "yaml", "yml", "swift", "java"};
    for (const QString &extension : extensions)
        QVERIFY2(!f.languageOf("file." + extension).isEmpty(), qPrintable(extension));

    // Every shipped language file was installed and none is switched off by a dispute.
    QSet<QString> installed;
    // A language with several extensions turns up once for each of them; the set reduces that to
    // one name.
    for (const auto &language : f.store.syntax().languagesByExtension())
        installed.insert(language->name);
    QSet<QString> shipped;
    for (const QString &resource : ConfigStore::resourceSyntaxFiles()) {
        shipped.insert(QFileInfo(resource).completeBaseName());
        QVERIFY(QFileInfo::exists(f.path("syntax/" + QFileInfo(resource).fileName())));
    }
    // Compares both ways: a shipped language that lost its extensions would be missing on the
    // left, one from elsewhere would be extra.
    QCOMPARE(installed, shipped);
    QVERIFY(f.alerts().isEmpty());
}

void TestConfigStore::shippedColoursReadOnLightAndDark()
{
    // WCAG AA for normal text on a white page and on a near-black one.
    const QColor white(Qt::white);
    const QColor nearBlack(0x1E, 0x1E, 0x1E);
    const SyntaxDefinition shipped = shippedDefinition();
    // Walks by extension, so a language with two extensions is checked twice, which costs a little
    // time and changes nothing.
    for (const auto &language : shipped.languagesByExtension()) {
        for (const SyntaxRule &rule : language->rules) {
            // Names the language and the scope in the failure message, because the loop itself
            // would not tell which colour was too weak.
            const QString what = language->name + u' ' + rule.scope;
            QVERIFY2(contrast(rule.color.light, white) >= 4.5, qPrintable(what));
            QVERIFY2(contrast(rule.color.dark, nearBlack) >= 4.5, qPrintable(what));
        }
    }
}

void TestConfigStore::shippedLanguagesPaint_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("text");
    // Every token as "scope:text", in order, joined by " | "; text not listed is left unpainted.
    QTest::addColumn<QString>("tokens");

    // The header name in angle brackets is a string only because of the include, and the quotes
    // inside the comment start no string of their own.
    QTest::newRow("c") << "c" << "#include <stdio.h>\nint main(void) { return 0x1F; } // \"no\"\n"
        << "preprocessor:#include | string:<stdio.h> | type:int | function:main | type:void | "
           "keyword:return | number:0x1F | comment:// \"no\"";
    // The raw string runs to the closing parenthesis and quote, past the quotes around q. The
    // apostrophe in 1'000 is part of the number, not the start of a character.
    QTest::newRow("cpp") << "cpp" << "auto s = R\"(a \"q\" b)\"; if (p == nullptr) f(1'000);"
        << "keyword:auto | string:R\"(a \"q\" b)\" | keyword:if | constant:nullptr | "
           "function:f | number:1'000";
    // Single quotes marks inside the docstring do not end it; only three in a row do.
    QTest::newRow("python") << "py" << "@cache\ndef f(x):\n    \"\"\"doc \"q\" \"\"\"\n    return None  # if\n"
        << "attribute:@cache | keyword:def | function:f | string:\"\"\"doc \"q\" \"\"\" | "
           "keyword:return | constant:None | comment:# if";
    // An apostrophe has two meanings here: 'a is a lifetime and 'c' a character. The name f is
    // followed by < and stays unpainted, unlike names directly before a parenthesis in other rows.
    QTest::newRow("rust") << "rs" << "fn f<'a>(s: &'a str) -> Vec<u8> { println!(\"{}\", 'c'); r#\"a\"b\"# }"
        << "keyword:fn | attribute:'a | attribute:'a | type:str | type:Vec | type:u8 | "
           "preprocessor:println! | string:\"{}\" | string:'c' | string:r#\"a\"b\"#";
    QTest::newRow("go") << "go" << "func add(a int) string { return `raw` + \"s\" } // c"
        << "keyword:func | function:add | type:int | type:string | keyword:return | "
           "string:`raw` | string:\"s\" | comment:// c";
    // The template is one string, so the ${b} inside it is not painted separately.
    QTest::newRow("javascript") << "js" << "const t = `a ${b}`; if (x) return null; // c"
        << "keyword:const | string:`a ${b}` | keyword:if | keyword:return | constant:null | "
           "comment:// c";
    QTest::newRow("typescript") << "ts" << "@Dec class B implements A { x: number = 1.5e3 }"
        << "attribute:@Dec | keyword:class | keyword:implements | type:number | number:1.5e3";
    // The same quoted form is a property before a colon and a string after it, and keys without
    // quotes are accepted too. The minus sign belongs to the number.
    QTest::newRow("json") << "json" << "{\"key\": \"value\", \"n\": -1.5e3, \"t\": true, bare: null}"
        << "property:\"key\" | string:\"value\" | property:\"n\" | number:-1.5e3 | "
           "property:\"t\" | constant:true | property:bare | constant:null";
    // The fenced block is a single token across its lines. Its content is left alone, so the “if”
    // in it is no keyword.
    QTest::newRow("markdown") << "md" << "# Title\n\n- item `code` **bold** [link](http://x)\n> quote\n```\nif\n```\n"
        << "heading:# Title | keyword:- | code:`code` | emphasis:**bold** | "
           "link:[link](http://x) | quote:> quote | code:```\nif\n```";
    // The last line is there for what it must not paint: the “if” inside --if-exists is part of an
    // option.
    QTest::newRow("shell") << "sh" << "#!/bin/sh\nif [ -n \"$HOME\" ]; then echo '$x' ${y}; fi # c\nrm --if-exists\n"
        << "comment:#!/bin/sh | keyword:if | string:\"$HOME\" | keyword:then | string:'$x' | "
           "variable:${y} | keyword:fi | comment:# c";
    // The apostrophe in “it's” stands in running text, outside a tag, and must not open a string
    // that swallows the closing tag.
    QTest::newRow("html") << "html" << "<!-- c --><a href=\"x\" class='y'>Tom &amp; it's</a>"
        << "comment:<!-- c --> | tag:a | attribute:href | string:\"x\" | attribute:class | "
           "string:'y' | constant:&amp; | tag:a";
    // The colon in a:hover does not make “a” a property, so that selector stays unpainted.
    QTest::newRow("css") << "css" << ".box { color: #fff; margin: 0 1.5em; } /* c */ a:hover {}"
        << "type:.box | property:color | constant:#fff | property:margin | number:0 | "
           "number:1.5em | comment:/* c */";
    // A doubled quote stays inside the string instead of ending it. The word “on” stands before a
    // colon, so it is a key and not a constant.
    QTest::newRow("yaml") << "yaml" << "key: value # c\nlist:\n  - name: 'it''s'\n    on: true\n    n: 1.5\n"
        << "property:key | comment:# c | property:list | property:name | string:'it''s' | "
           "property:on | constant:true | property:n | number:1.5";
    QTest::newRow("swift") << "swift" << "@MainActor func f() -> Int { let s = \"x\"; return nil ?? 1 }"
        << "attribute:@MainActor | keyword:func | function:f | type:Int | keyword:let | "
           "string:\"x\" | keyword:return | constant:nil | number:1";
    QTest::newRow("java") << "java" << "@Override public void run(String[] a) { int x = 0x1F; } // c"
        << "attribute:@Override | keyword:public | type:void | function:run | type:String | "
           "type:int | number:0x1F | comment:// c";
    QTest::newRow("kotlin") << "kt" << "@JvmStatic fun main(args: Array<String>) { val s = \"\"\"raw\"\"\"; 1L }"
        << "attribute:@JvmStatic | keyword:fun | function:main | type:Array | type:String | "
           "keyword:val | string:\"\"\"raw\"\"\" | number:1L";
    // In a verbatim string the backslash escapes nothing and a doubled quote does not end the
    // string, so the token reaches to the quote after y.
    QTest::newRow("csharp") << "cs" << "[Serializable]\npublic class A { string s = @\"C:\\x\"\"y\"; int F() => 0; }"
        << "attribute:[Serializable] | keyword:public | keyword:class | type:A | type:string | "
           "string:@\"C:\\x\"\"y\" | type:int | function:F | number:0";
    // In “constant::sym” the first colon is the separator of this table and the second belongs to
    // the symbol. The # inside the string starts no comment.
    QTest::newRow("ruby") << "rb" << "def run?(x) # c\n  @n = :sym; puts \"#{x}\" unless nil\nend"
        << "keyword:def | function:run? | comment:# c | variable:@n | constant::sym | "
           "string:\"#{x}\" | keyword:unless | constant:nil | keyword:end";
    QTest::newRow("sql") << "sql" << "SELECT name, count(*) FROM t WHERE a = 'it''s' -- c\n"
        << "keyword:SELECT | function:count | keyword:FROM | keyword:WHERE | string:'it''s' | "
           "comment:-- c";
    // The date has to win over the number rule, or it would fall apart into 1979, 05 and 27.
    QTest::newRow("toml") << "toml" << "[server]\nhost = \"x\" # c\nport = 8080\nwhen = 1979-05-27\n"
        << "type:[server] | property:host | string:\"x\" | comment:# c | property:port | "
           "number:8080 | property:when | constant:1979-05-27";
    QTest::newRow("ini") << "ini" << "; c\n[core]\nname = \"x\"\ncount = 3\n"
        << "comment:; c | type:[core] | property:name | string:\"x\" | property:count | number:3";
    // The file header lines also start with - and +, so their rule must come before those for
    // deleted and inserted lines. The unchanged last line gets no token.
    QTest::newRow("diff") << "diff" << "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-old\n+new\n same\n"
        << "keyword:--- a/f | keyword:+++ b/f | preprocessor:@@ -1 +1 @@ | deleted:-old | "
           "inserted:+new";
    // The CDATA section is taken whole, so the <x> inside it is not painted as a tag.
    QTest::newRow("xml") << "xml" << "<?xml version=\"1.0\"?>\n<a b=\"c\"><![CDATA[<x>]]></a>"
        << "preprocessor:<?xml version=\"1.0\"?> | tag:a | attribute:b | string:\"c\" | "
           "string:<![CDATA[<x>]]> | tag:a";
}

void TestConfigStore::shippedLanguagesPaint()
{
    QFETCH(QString, extension);
    QFETCH(QString, text);
    QFETCH(QString, tokens);

    // Static, so the shipped files are parsed once and not again for each row.
    static const SyntaxDefinition definition = shippedDefinition();
    const auto found = definition.languageFor(QUrl::fromLocalFile("/any/file." + extension));
    QVERIFY(found);
    QStringList painted;
    // Start and length count QString units and can go straight to mid(). The default
    // ScanCancellation lets the scan run to its end.
    for (const SyntaxToken &token : tokenize(text, *found, ScanCancellation()))
        painted << token.scope + u':' + text.mid(token.start, token.length);
    // Joined into one string so that a failure shows the whole sequence, and order and missing
    // tokens are checked together.
    QCOMPARE(painted.join(" | "), tokens);
}

void TestConfigStore::firstLaunchWithoutFolderUsesDefaults()
{
    Fixture f;
    f.store.reload(ConfigStore::Force::No);
    // An absent folder counts as a complete load with default values, not as an error, so there is
    // nothing to report.
    QVERIFY(f.store.hasLoaded());
    QCOMPARE(f.store.config(), defaultConfig());
    QVERIFY(f.store.syntax().isEmpty());
    QCOMPARE(f.store.syntaxURL(), std::nullopt);
    QVERIFY(f.alerts().isEmpty());
    // Looking for the configuration must not create anything; only ensureConfigFiles() does that.
    QVERIFY(!QFileInfo::exists(f.home.filePath(".config")));
}

void TestConfigStore::ensureConfigFilesCreatesOnlyWhatIsMissing()
{
    Fixture f;
    // Taken from the resources themselves, so a newly shipped language needs no change here.
    const QStringList shippedNames = [] {
        QStringList names;
        for (const QString &resource : ConfigStore::resourceSyntaxFiles())
            names << QFileInfo(resource).fileName();
        return names;
    }();
    // A function, because the folder is listed twice, before and after it is deleted. The listing
    // is sorted by name, and the comparison expects the resources in the same order.
    const auto installedNames = [&] { return QDir(f.path("syntax")).entryList(QDir::Files, QDir::Name); };

    // A fresh system: everything is created, and highlighting is on after one reload.
    ConfigStore::EnsureResult result = f.store.ensureConfigFiles();
    QCOMPARE(result.failure, std::nullopt);
    QCOMPARE(result.configURL, configURL());
    QCOMPARE(test::readFile(f.path("ruvo-config.json")), configTemplate().toUtf8());
    QFile shippedSyntax(":/syntax.json");
    QVERIFY(shippedSyntax.open(QIODevice::ReadOnly));
    QCOMPARE(test::readFile(f.path("syntax.json")), shippedSyntax.readAll());
    QCOMPARE(installedNames(), shippedNames);
    // Qt resources are read-only and a plain copy passes that on, which would leave the user with
    // files that cannot be edited.
    QVERIFY(QFileInfo(f.path("syntax/rust.syntax")).isWritable());
    // One reload for the whole set of new files, not one for each.
    QCOMPARE(f.reloads.size(), 1);
    QCOMPARE(f.languageOf("main.rs"), QStringLiteral("rust"));

    // Everything exists: nothing changes, nothing reloads.
    const QDateTime configDate = QFileInfo(f.path("ruvo-config.json")).lastModified();
    result = f.store.ensureConfigFiles();
    QCOMPARE(result.failure, std::nullopt);
    // Still the single reload from before, since a call that creates nothing does not load
    // anything either.
    QCOMPARE(f.reloads.size(), 1);
    QCOMPARE(QFileInfo(f.path("ruvo-config.json")).lastModified(), configDate);

    // A language file the user deleted stays deleted.
    QVERIFY(QFile::remove(f.path("syntax/rust.syntax")));
    // The folder decides, not the single file: as long as it exists its content is the user's
    // business and nothing is added.
    f.store.ensureConfigFiles();
    QVERIFY(!QFileInfo::exists(f.path("syntax/rust.syntax")));
    QCOMPARE(f.reloads.size(), 1);

    // The whole folder deleted: every default language comes back.
    QVERIFY(QDir(f.path("syntax")).removeRecursively());
    f.store.ensureConfigFiles();
    QCOMPARE(installedNames(), shippedNames);
    // The second call above added no reload, so this is the second in all.
    QCOMPARE(f.reloads.size(), 2);
    QVERIFY(f.alerts().isEmpty());
}

void TestConfigStore::ensureConfigFilesNeverOverwrites()
{
    Fixture f;
    QVERIFY(f.write("ruvo-config.json", "{ tabWidth: 2 }"));
    // Valid JSON5, but nothing like the shipped file, so an overwritten copy would be noticed at
    // once.
    QVERIFY(f.write("syntax.json", "{ mine: true }"));
    // An empty folder is enough to count as present and has to stay empty.
    QVERIFY(QDir().mkpath(f.path("syntax")));

    QCOMPARE(f.store.ensureConfigFiles().failure, std::nullopt);
    QCOMPARE(test::readFile(f.path("ruvo-config.json")), QByteArray("{ tabWidth: 2 }"));
    QCOMPARE(test::readFile(f.path("syntax.json")), QByteArray("{ mine: true }"));
    QVERIFY(QDir(f.path("syntax")).isEmpty());
    // Nothing was created, so nothing was read either, although the store has never loaded. The
    // value 2 only arrives with the reload further down.
    QCOMPARE(f.reloads.size(), 0);

    // Only the missing syntax file is added, and that alone reloads.
    QVERIFY(QFile::remove(f.path("syntax.json")));
    QCOMPARE(f.store.ensureConfigFiles().failure, std::nullopt);
    QVERIFY(QFileInfo::exists(f.path("syntax.json")));
    QCOMPARE(test::readFile(f.path("ruvo-config.json")), QByteArray("{ tabWidth: 2 }"));
    QCOMPARE(f.reloads.size(), 1);
    // The reload covers all files, so the user's configuration is picked up together with the new
    // syntax file.
    QCOMPARE(f.store.config().tabWidth, 2);
}

void TestConfigStore::ensureConfigFilesReportsFailure()
{
    Fixture f;
    // ~/.config is a file, so no folder can be made inside it.
    QVERIFY(test::writeFile(f.home.filePath(".config"), "not a folder"));
    const ConfigStore::EnsureResult result = f.store.ensureConfigFiles();
    QVERIFY(result.failure);
    // The text comes from the failed operation, so the test asks only that there is one.
    QVERIFY(!result.failure->isEmpty());
    // The location is filled in on failure too, so that a caller can say which file could not be
    // made.
    QCOMPARE(result.configURL, configURL());
    // With nothing written, a reload would have nothing new to find.
    QCOMPARE(f.reloads.size(), 0);
}

void TestConfigStore::reportShowsTwelveIssues_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("tail");

    QTest::newRow("one") << 1 << 1 << QString();
    QTest::newRow("twelve: all of them") << 12 << 12 << QString();
    // Twelve issues are the limit. The thirteenth is only counted, 13 − 12 = 1, and in the next
    // row 15 − 12 = 3.
    QTest::newRow("thirteen") << 13 << 12 << "\n\n… and 1 more.";
    QTest::newRow("fifteen") << 15 << 12 << "\n\n… and 3 more.";
}

void TestConfigStore::reportShowsTwelveIssues()
{
    QFETCH(int, count);
    QFETCH(int, shown);
    QFETCH(QString, tail);

    Fixture f;
    QByteArray colours;
    QStringList issues;
    for (int i = 1; i <= count; ++i) {
        // Padded to two digits, c01 to c15, so that order by number and order by letter agree;
        // without it c10 would sort before c2.
        const QString name = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
        // Every entry ends in a comma, also the last, which JSON5 allows.
        colours += name.toUtf8() + ": 'red', ";
        issues << colourIssue("syntax.json", name);
    }
    QVERIFY(f.write("ruvo-config.json", kConfig));
    QVERIFY(f.write("syntax.json", "{ colors: { " + colours + "} }"));
    f.dialogs->answerAlert("OK");
    f.store.reload(ConfigStore::Force::No);

    // Recorded at once, shown only after the current work.
    QCOMPARE(f.store.lastReportedIssues(), issues);
    // The list above is already complete, yet no dialog has been asked for: loading must not stop
    // to wait for an answer.
    QVERIFY(f.dialogs->calls().isEmpty());
    const QList<Alert> alerts = f.alerts();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0].message, kAlertMessage);
    // The full list stays in the store; only the alert is cut to the first issues, followed by the
    // count and the closing sentence.
    QCOMPARE(alerts[0].informativeText, issues.first(shown).join("\n\n") + tail + kClosing);
    QCOMPARE(alerts[0].buttons, QStringList{"OK"});
    QCOMPARE(alerts[0].style, AlertStyle::Warning);
}

void TestConfigStore::sameIssuesAreNotRepeatedUnlessSaved()
{
    Fixture f;
    const QString issue = "ruvo-config.json: “tabWidth” should be a whole number from 1 to 16; using the default.";
    QVERIFY(f.write("ruvo-config.json", "{ tabWidth: 'wide' }"));
    f.dialogs->answerAlert("OK");
    f.store.reload(ConfigStore::Force::No);
    QCOMPARE(f.alerts().size(), 1);

    // Re-activation after another program touched the file: read again, same issues, no alert.
    QVERIFY(touch(f.path("ruvo-config.json")));
    f.store.reloadIfChanged();
    // The file was really read again, so the quiet below comes from comparing the issues and not
    // from skipping the file.
    QCOMPARE(f.reloads.size(), 2);
    QCOMPARE(f.alerts().size(), 1);

    // Saved from the editor, named through a detour: the alert comes again.
    f.dialogs->answerAlert("OK");
    // The path holds “..” and “.” and still has to be recognised as the configuration file. A save
    // repeats the alert because the user has just worked on the file and needs the answer.
    f.store.noteSaved(QUrl::fromLocalFile(f.home.filePath(".config/../.config/ruvo/./ruvo-config.json")));
    QCOMPARE(f.alerts().size(), 2);
    QCOMPARE(f.store.lastReportedIssues(), QStringList{issue});

    // Fixed and saved: nothing to report, and the memory of the last report is gone ...
    QVERIFY(f.write("ruvo-config.json", "{ tabWidth: 2 }"));
    // A clean load clears the remembered issues, and the next step depends on this.
    f.store.noteSaved(f.url("ruvo-config.json"));
    QCOMPARE(f.store.lastReportedIssues(), QStringList());
    QCOMPARE(f.alerts().size(), 2);

    // ... so the same problem coming back is reported again on re-activation.
    QVERIFY(f.write("ruvo-config.json", "{ tabWidth: 'wide' }"));
    f.dialogs->answerAlert("OK");
    // The same call that stayed silent before now shows an alert, since the last report was empty.
    f.store.reloadIfChanged();
    QCOMPARE(f.alerts().size(), 3);
}

void TestConfigStore::brokenConfigFallsBackOnlyOnFirstLoad()
{
    Fixture f;
    QVERIFY(f.write("syntax.json", kSyntax));
    QVERIFY(f.write("syntax/lang.syntax", language("lng")));

    // Never loaded before: defaults, no highlighting.
    QVERIFY(f.write("ruvo-config.json", "{ tabWidth: 2, syntax: 'syntax.json', }}"));
    f.dialogs->answerAlert("OK");
    f.store.reload(ConfigStore::Force::No);
    // The comma before the brace is allowed, so the error is the second brace, the 40th character.
    QCOMPARE(f.store.lastReportedIssues(), QStringList{"ruvo-config.json could not be read: "
                                                       "JSON5: unexpected character ‘}’ at line 1, column 40."});
    QCOMPARE(f.store.config(), defaultConfig());
    // The broken text does name a syntax file, but nothing from an unreadable configuration is
    // used, not even the parts before the error.
    QVERIFY(f.store.syntax().isEmpty());

    // Loaded once: a broken file leaves configuration and highlighting as they were.
    QVERIFY(f.write("ruvo-config.json", "{ tabWidth: 2, syntax: 'syntax.json' }"));
    f.store.reloadIfChanged();
    QCOMPARE(f.store.config().tabWidth, 2);
    QCOMPARE(f.languageOf("a.lng"), QStringLiteral("lang"));
    // Taken as a starting value, so that the loop can show that no broken file adds a reload.
    const int reloads = f.reloads.size();
    // Two kinds of broken: text that does not parse, and text that parses but is a list instead of
    // an object.
    for (const QByteArray &broken : {QByteArray("{ tabWidth: 3"), QByteArray("[1, 2]")}) {
        QVERIFY(f.write("ruvo-config.json", broken));
        f.dialogs->answerAlert("OK");
        f.store.reloadIfChanged();
        // Stays 2 even though the first broken text says 3: a file cut off halfway is not applied
        // in part.
        QCOMPARE(f.store.config().tabWidth, 2);
        QCOMPARE(f.languageOf("a.lng"), QStringLiteral("lang"));
        QCOMPARE(f.reloads.size(), reloads);
    }
    QCOMPARE(f.store.lastReportedIssues(), QStringList{"ruvo-config.json: the top level must be an object { … }."});
    // One alert from the first load and one for each broken text, because their issues differ.
    QCOMPARE(f.alerts().size(), 3);
}

void TestConfigStore::configNotifiesOnlyWhenItDiffers()
{
    Fixture f;
    QSignalSpy configChanges(&f.store, &ConfigStore::configChanged);
    QSignalSpy changes(&f.store, &ConfigStore::changed);
    QVERIFY(f.loadBasics());
    // The first load sends each specific signal once, and the general one goes out with both,
    // which makes 2.
    QCOMPARE(configChanges.size(), 1);
    QCOMPARE(f.reloads.size(), 1);
    QCOMPARE(changes.size(), 2);

    // The same configuration again: config stays quiet, syntax is assigned anew.
    f.store.reload(ConfigStore::Force::No);
    QCOMPARE(configChanges.size(), 1);
    QCOMPARE(f.reloads.size(), 2);
    // Only the syntax signal was sent again, so the general count rises by one, from 2 to 3.
    QCOMPARE(changes.size(), 3);

    QVERIFY(f.write("ruvo-config.json", "{ syntax: 'syntax.json', autoIndent: true }"));
    f.store.reload(ConfigStore::Force::No);
    QCOMPARE(configChanges.size(), 2);
    // The signal carries the new configuration as its argument, so a listener need not ask the
    // store for it.
    QVERIFY(configChanges.last().at(0).value<RuvoConfig>().autoIndent);
}

void TestConfigStore::brokenSyntaxFileKeepsItsHighlighting_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::addColumn<QString>("issue");

    // The text is ten characters long, so the end is reported at column 11.
    QTest::newRow("not JSON5") << QByteArray("{ colors: ")
                               << "syntax.json could not be read: JSON5: unexpected end of input at line 1, column 11.";
    QTest::newRow("top level a list") << QByteArray("[]")
                                      << "syntax.json: the top level must be an object { … }.";
}

void TestConfigStore::brokenSyntaxFileKeepsItsHighlighting()
{
    QFETCH(QByteArray, broken);
    QFETCH(QString, issue);

    Fixture f;
    QVERIFY(f.loadBasics());
    QVERIFY(f.write("syntax.json", broken));
    f.dialogs->answerAlert("OK");
    f.store.noteSaved(f.url("syntax.json"));
    QCOMPARE(f.store.lastReportedIssues(), QStringList{issue});
    // The colours and rules last read from this very file stay in use while it is broken.
    QCOMPARE(f.languageOf("a.lng"), QStringLiteral("lang"));
    QCOMPARE(f.alerts().size(), 1);

    // Another syntax file that is just as broken never gave these colours: nothing is highlighted.
    QVERIFY(f.write("other.json", broken));
    QVERIFY(f.write("ruvo-config.json", "{ syntax: 'other.json' }"));
    f.dialogs->answerAlert("OK");
    f.store.noteSaved(f.url("ruvo-config.json"));
    // The good content is remembered for the path it came from. Falling back to it here would
    // highlight with colours the configuration no longer names.
    QVERIFY(f.store.syntax().isEmpty());
    QCOMPARE(f.store.lastReportedIssues(), QStringList{QString(issue).replace("syntax.json", "other.json")});
    QCOMPARE(f.alerts().size(), 2);
}

void TestConfigStore::brokenLanguageFileKeepsLastGoodContent_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::addColumn<QString>("reason");

    // Twenty characters, so the input ends at column 21. In the next row the bad byte is the 17th
    // character, just after the opening quote.
    QTest::newRow("not JSON5") << QByteArray("{ extensions: ['lng'")
                               << "JSON5: unexpected end of input at line 1, column 21.";
    QTest::newRow("not UTF-8") << QByteArray("{ extensions: ['\xFF'] }") << "JSON5: invalid UTF-8 byte 0xFF at line 1, column 17.";
}

void TestConfigStore::brokenLanguageFileKeepsLastGoodContent()
{
    QFETCH(QByteArray, broken);
    QFETCH(QString, reason);

    Fixture f;
    QVERIFY(f.loadBasics());
    // The number of rules is kept for later, since the name alone would also match a language left
    // without rules.
    const auto rules = f.store.syntax().languageFor(QUrl::fromLocalFile("/a.lng"))->rules.size();

    // Broken after a good load: its previous rules stay in effect.
    QVERIFY(f.write("syntax/lang.syntax", broken));
    // Broken from the start: contributes nothing.
    QVERIFY(f.write("syntax/new.syntax", broken));
    f.dialogs->answerAlert("OK");
    f.store.reloadIfChanged();
    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(f.store.lastReportedIssues(), (QStringList{"syntax/lang.syntax could not be read: " + reason,
                                                        "syntax/new.syntax could not be read: " + reason}));
    QCOMPARE(f.languageOf("a.lng"), QStringLiteral("lang"));
    QCOMPARE(f.store.syntax().languageFor(QUrl::fromLocalFile("/a.lng"))->rules.size(), rules);
    // Only “lng” remains: the file that was broken from the start adds no extension, and the other
    // keeps its old one.
    QCOMPARE(f.store.syntax().languagesByExtension().size(), 1);

    // Once the file is gone its last good content goes too: broken again, it gives nothing.
    QVERIFY(QFile::remove(f.path("syntax/lang.syntax")));
    QVERIFY(QFile::remove(f.path("syntax/new.syntax")));
    f.store.reloadIfChanged();
    // Deleting a language file removes the language. Only a file that exists but cannot be read
    // keeps its former content.
    QVERIFY(f.store.syntax().isEmpty());
    QVERIFY(f.write("syntax/lang.syntax", broken));
    f.dialogs->answerAlert("OK");
    f.store.reloadIfChanged();
    QVERIFY(f.store.syntax().isEmpty());
    // Two broken states gave two alerts; removing the files in between was no issue.
    QCOMPARE(f.alerts().size(), 2);
}

void TestConfigStore::deletedConfigRevertsToDefaults()
{
    Fixture f;
    QVERIFY(f.loadBasics());
    QVERIFY(f.write("ruvo-config.json", "{ syntax: 'syntax.json', tabWidth: 2 }"));
    f.store.reloadIfChanged();
    QCOMPARE(f.store.config().tabWidth, 2);

    QVERIFY(QFile::remove(f.path("ruvo-config.json")));
    // Deletion is a choice, not damage, so it resets everything without an alert, whereas a broken
    // file would keep the old values.
    f.store.reloadIfChanged();
    QCOMPARE(f.store.config(), defaultConfig());
    QVERIFY(f.store.syntax().isEmpty());
    QCOMPARE(f.store.syntaxURL(), std::nullopt);
    QVERIFY(f.alerts().isEmpty());
}

void TestConfigStore::specialFilesAreIssues_data()
{
    QTest::addColumn<QString>("file");   // relative to ~/.config/ruvo, made a named pipe
    QTest::addColumn<QString>("syntax"); // the configuration's "syntax"
    QTest::addColumn<QString>("issue");
    const QString pipe = QStringLiteral("The item is a named pipe, not a regular file.");
    // A device as the syntax file was read until memory ran out, at every start.
    QTest::newRow("device as the syntax file")
        << "" << "/dev/zero" << "zero could not be read: The item is a device, not a regular file.";
    // A pipe blocked the start until something wrote to it.
    QTest::newRow("pipe as the syntax file") << "pipe.json" << "pipe.json" << "pipe.json could not be read: " + pipe;
    QTest::newRow("pipe as a language file")
        << "syntax/pipe.syntax" << "syntax.json" << "syntax/pipe.syntax could not be read: " + pipe;
    QTest::newRow("pipe as the configuration file")
        << "ruvo-config.json" << "" << "ruvo-config.json could not be read: " + pipe;
}

void TestConfigStore::specialFilesAreIssues()
{
    QFETCH(QString, file);
    QFETCH(QString, syntax);
    QFETCH(QString, issue);

    Fixture f;
    QVERIFY(f.write("syntax.json", kSyntax));
    // In the row where the configuration itself is the pipe, a regular file here would make mkfifo
    // fail because the name is taken.
    if (file != u"ruvo-config.json")
        QVERIFY(f.write("ruvo-config.json", "{ syntax: '" + syntax.toUtf8() + "' }"));
    if (!file.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(f.path(file)).absolutePath()));
        // Opening a pipe for reading waits until someone opens it for writing, and nobody does
        // here. The store has to look at the kind of file first, or the test hangs.
        QCOMPARE(::mkfifo(QFile::encodeName(f.path(file)).constData(), 0600), 0);
    }
    f.dialogs->answerAlert("OK");
    f.store.reload(ConfigStore::Force::No);
    // Exactly one issue: the basic syntax file is valid, so whatever is reported comes from the
    // special file.
    QCOMPARE(f.store.lastReportedIssues(), QStringList{issue});
    QCOMPARE(f.alerts().size(), 1);
}

void TestConfigStore::reloadIfChangedWatchesEveryFile_data()
{
    // Each row carries its change as a function, because the fixture it works on exists only once
    // the test runs. The result tells whether the change itself succeeded.
    QTest::addColumn<std::function<bool(Fixture &)>>("change");
    QTest::addColumn<bool>("reloads");

    using Change = std::function<bool(Fixture &)>;
    QTest::newRow("nothing") << Change([](Fixture &) { return true; }) << false;
    QTest::newRow("config touched") << Change([](Fixture &f) { return touch(f.path("ruvo-config.json")); })
                                    << true;
    QTest::newRow("syntax file touched") << Change([](Fixture &f) { return touch(f.path("syntax.json")); })
                                         << true;
    QTest::newRow("language file touched")
        << Change([](Fixture &f) { return touch(f.path("syntax/lang.syntax")); }) << true;
    // A new or removed file changes the set of files while the dates of the others stay the same,
    // so the store has to compare the set as well.
    QTest::newRow("language file added")
        << Change([](Fixture &f) { return f.write("syntax/more.syntax", language("more")); }) << true;
    QTest::newRow("language file removed")
        << Change([](Fixture &f) { return QFile::remove(f.path("syntax/lang.syntax")); }) << true;
    // Only names ending in .syntax count, and in the next row hidden ones are left out, so an
    // editor's temporary files cause no reload.
    QTest::newRow("other file in the syntax folder")
        << Change([](Fixture &f) { return f.write("syntax/notes.txt", "x"); }) << false;
    QTest::newRow("hidden language file")
        << Change([](Fixture &f) { return f.write("syntax/.draft.syntax", language("d")); }) << false;
    // Another program writes bytes of the same length and sets the date back.
    QTest::newRow("config rewritten, date and size kept") << Change([](Fixture &f) {
        // Swapping one kind of quote for the other keeps the length and the meaning but changes
        // the bytes. Date and size alone are therefore not enough to tell that a file is
        // unchanged.
        return test::rewriteKeepingDateAndSize(f.path("ruvo-config.json"), QByteArray(kConfig).replace('\'', '"'), true);
    }) << true;
    QTest::newRow("language file replaced, date and size kept") << Change([](Fixture &f) {
        // “LNG” is as long as “lng”, so the size is the same here too.
        return test::rewriteKeepingDateAndSize(f.path("syntax/lang.syntax"), language("LNG"), false);
    }) << true;
}

void TestConfigStore::reloadIfChangedWatchesEveryFile()
{
    QFETCH(std::function<bool(Fixture &)>, change);
    QFETCH(bool, reloads);

    Fixture f;
    QVERIFY(f.loadBasics());
    QVERIFY(change(f));
    f.store.reloadIfChanged();
    // One reload comes from loadBasics(), a second only if the change was noticed.
    QCOMPARE(f.reloads.size(), reloads ? 2 : 1);
}

void TestConfigStore::noteSavedReloadsOnlyForOwnFiles_data()
{
    QTest::addColumn<QString>("saved"); // relative to ~/.config/ruvo
    QTest::addColumn<bool>("reloads");

    QTest::newRow("configuration file") << "ruvo-config.json" << true;
    QTest::newRow("syntax file") << "syntax.json" << true;
    QTest::newRow("language file") << "syntax/lang.syntax" << true;
    // The file is new to the store, so the decision rests on folder and extension, the latter in
    // any letter case.
    QTest::newRow("new language file, upper-case extension") << "syntax/New.SYNTAX" << true;
    // The saved path differs from the one the store uses, and both lead to the same file, so links
    // have to be resolved before comparing.
    QTest::newRow("language file through a linked folder") << "linked/lang.syntax" << true;
    // The extension alone is not enough; the file must lie in the syntax folder. In the next row
    // it lies one level too high.
    QTest::newRow(".syntax outside the syntax folder") << "elsewhere/lang.syntax" << false;
    QTest::newRow(".syntax beside the syntax file") << "lang.syntax" << false;
    QTest::newRow("other file in the syntax folder") << "syntax/notes.txt" << false;
}

void TestConfigStore::noteSavedReloadsOnlyForOwnFiles()
{
    QFETCH(QString, saved);
    QFETCH(bool, reloads);

    Fixture f;
    QVERIFY(f.loadBasics());
    // The link is made for every row, though only one saves through it.
    QVERIFY(QFile::link(f.path("syntax"), f.path("linked")));
    QVERIFY(f.write(saved, "{}"));
    f.dialogs->answerAlert("OK"); // a saved language file "{}" has no extensions
    f.store.noteSaved(f.url(saved));
    // One load from loadBasics() and one more if the saved file was recognised as the store's own.
    QCOMPARE(f.reloads.size(), reloads ? 2 : 1);
}

void TestConfigStore::syntaxPathLookup_data()
{
    QTest::addColumn<QString>("syntax");   // as written in the configuration
    QTest::addColumn<QString>("location"); // relative to HOME

    QTest::newRow("home-relative") << "~/themes/colors.json" << "themes/colors.json";
    QTest::newRow("relative to the configuration folder") << "themes/colors.json"
                                                          << ".config/ruvo/themes/colors.json";
    // HOME stands for the temporary folder, whose path is not known while the rows are built; the
    // test puts it in.
    QTest::newRow("absolute") << "HOME/elsewhere/colors.json" << "elsewhere/colors.json";
}

void TestConfigStore::syntaxPathLookup()
{
    QFETCH(QString, syntax);
    QFETCH(QString, location);

    Fixture f;
    syntax.replace("HOME", f.home.path());
    const QString syntaxFile = f.home.filePath(location);
    // Language files belong in a “syntax” folder beside the syntax file, wherever that is, and not
    // always beside the configuration.
    const QString languages = QFileInfo(syntaxFile).absolutePath() + "/syntax/";
    QVERIFY(f.write("ruvo-config.json", "{ syntax: '" + syntax.toUtf8() + "' }"));

    // Not there yet: named as written.
    f.dialogs->answerAlert("OK");
    f.store.reload(ConfigStore::Force::No);
    // The path is quoted the way the user wrote it, with ~ left as it is, so that it can be found
    // again in the configuration.
    QCOMPARE(f.store.lastReportedIssues(), QStringList{"ruvo-config.json: the syntax file “" + syntax
                                                       + "” was not found; nothing is highlighted."});

    // The one bad colour is there on purpose: its issue proves that this file was read, and shows
    // that a file elsewhere is labelled by its bare name.
    QVERIFY(test::writeFile(syntaxFile, "{ colors: { word: '#112233', bad: 'red' } }"));
    QVERIFY(test::writeFile(languages + "lang.syntax", language("lng")));
    f.dialogs->answerAlert("OK");
    // The store also has to watch a file that was not there at the last load, or its arrival would
    // go unnoticed.
    f.store.reloadIfChanged();
    QCOMPARE(f.store.syntaxURL(), QUrl::fromLocalFile(syntaxFile));
    QCOMPARE(f.store.lastReportedIssues(), QStringList{colourIssue("colors.json", "bad")});
    QCOMPARE(f.languageOf("a.lng"), QStringLiteral("lang"));
    QCOMPARE(f.alerts().size(), 2);
}

// Fixes the order in which issues are listed: settings, font, unreadable language files, the
// syntax file, then the content of readable language files.
void TestConfigStore::issueOrder()
{
    Fixture f;
    QVERIFY(f.write("ruvo-config.json",
                    "{ autoIndent: 1, font: ['NoSuchFontAnywhere', 'system'], tabWidth: 0, syntax: 'syntax.json' }"));
    QVERIFY(f.write("syntax.json", "{ colors: { word: '#112233', bad: 'red' } }"));
    // Written before a.syntax but expected after it, so the order comes from the names and not
    // from the time of writing.
    QVERIFY(f.write("syntax/b.syntax", "{"));
    // JSON5 allows one comma at the end of a list but no empty place between two, so this does not
    // parse.
    QVERIFY(f.write("syntax/a.syntax", "[1,,]"));
    QVERIFY(f.write("syntax/c.syntax", "{ extensions: ['c'] }"));
    f.dialogs->answerAlert("OK");
    f.store.reload(ConfigStore::Force::No);

    const QStringList issues = f.store.lastReportedIssues();
    QCOMPARE(issues.size(), 7);
    // The configuration names autoIndent first, yet tabWidth is reported first: settings are
    // checked in a fixed order, not in that of the file.
    QCOMPARE(issues[0], "ruvo-config.json: “tabWidth” should be a whole number from 1 to 16; using the default.");
    QCOMPARE(issues[1], "ruvo-config.json: “autoIndent” should be true or false; using the default.");
    // Only the start is compared, because the closing advice depends on the platform.
    QVERIFY(issues[2].startsWith("ruvo-config.json: the font “NoSuchFontAnywhere”"));
    QVERIFY(issues[3].startsWith("syntax/a.syntax could not be read: JSON5: "));
    QVERIFY(issues[4].startsWith("syntax/b.syntax could not be read: JSON5: "));
    QCOMPARE(issues[5], colourIssue("syntax.json", "bad"));
    QCOMPARE(issues[6], "syntax/c.syntax: this language has no “rules” list; skipped.");
    // Seven issues, still one alert.
    QCOMPARE(f.alerts().size(), 1);
}

QTEST_MAIN(TestConfigStore)
#include "tst_configstore.moc"
