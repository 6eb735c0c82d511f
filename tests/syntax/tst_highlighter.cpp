#include "platform/IcuRegex.h"
#include "editor/DisplayFormatLayer.h"
#include "syntax/HighlightQueue.h"
#include "syntax/SyntaxDefinitionParser.h"
#include "syntax/SyntaxHighlighter.h"
#include "syntax/SyntaxTokenizer.h"

#include "ShownEditor.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include "editor/RuvoTextView.h"
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using namespace ruvo;

namespace {

// Shared by all rules made here. The light and dark values differ so that the palette test can
// tell which one was painted.
const SyntaxColor kNumberColor{*RGBA::fromHex("#C00000"), *RGBA::fromHex("#FF8080")};

// Rules written "scope=pattern" or "scope/group=pattern".
std::shared_ptr<const SyntaxLanguage> makeLanguage(const QStringList &rules)
{
    auto language = std::make_shared<SyntaxLanguage>();
    language->name = QStringLiteral("test");
    for (const QString &rule : rules) {
        // Splits at the first '=' only, so a pattern may contain more of them: "la=(?=b)" gives
        // the scope "la" and the pattern "(?=b)".
        const qsizetype equals = rule.indexOf(u'=');
        const QStringList head = rule.first(equals).split(u'/');
        IcuRegex::CompileResult compiled = IcuRegex::compile(rule.sliced(equals + 1));
        if (!compiled.regex)
            qFatal("bad pattern in the test itself: %s", qPrintable(compiled.errorText));
        // "g/1" colours capture group 1; without a slash the group is 0, the whole match.
        language->rules.append({head.at(0), compiled.regex, head.size() > 1 ? head.at(1).toInt() : 0, kNumberColor});
    }
    return language;
}

// A token of scope kw at 0 with length 2 reads "0+2:kw"; tokens are joined by spaces, and no
// tokens give an empty string.
QString describe(const QList<SyntaxToken> &tokens)
{
    QStringList parts;
    for (const SyntaxToken &token : tokens)
        parts << QStringLiteral("%1+%2:%3").arg(token.start).arg(token.length).arg(token.scope);
    return parts.join(u' ');
}

// The colours the view lays the character at `position` out with.
QColor foregroundAt(RuvoTextView &view, int position)
{
    // Ranges without a foreground, such as a bare match background, are passed over. If nothing
    // colours the character, the result is an invalid QColor, which callers read as plain text.
    for (const QTextLayout::FormatRange &range : DisplayFormatLayer::of(&view)->formats(position, position + 1)) {
        if (range.format.hasProperty(QTextFormat::ForegroundBrush))
            return range.format.foreground().color();
    }
    return {};
}

QColor backgroundAt(RuvoTextView &view, int position)
{
    for (const QTextLayout::FormatRange &range : DisplayFormatLayer::of(&view)->formats(position, position + 1)) {
        if (range.format.hasProperty(QTextFormat::BackgroundBrush))
            return range.format.background().color();
    }
    return {};
}

// The QPointer turns null when the view is destroyed, so a late read gets an empty storage instead
// of touching a dead view.
SyntaxHighlighter::TextReader readerOf(RuvoTextView *view)
{
    return [view = QPointer<RuvoTextView>(view)] { return view ? view->textStorage() : TextStorage(); };
}

// The text with every coloured character shown as '#' (line breaks kept).
QString colourMask(RuvoTextView &view)
{
    QString text = view.text();
    // Units are replaced one for one, so index i stays equal to the position in the view.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\n')
            text[i] = foregroundAt(view, i).isValid() ? u'#' : u'.';
    }
    return text;
}

// Lets every scan finish and its result reach the main thread.
void drainHighlightQueue()
{
    // Both steps are needed, in this order: waitForDone() ends when the scans have run, but their
    // results are posted to the main thread and arrive only when it processes events.
    highlightQueue()->waitForDone();
    QCoreApplication::processEvents();
}

// A shown text view with its highlighter, as the editor builds them.
struct Editor {
    explicit Editor(const QString &text) : shown(test::ShownEditor::viewOnly, text) {}
    // Assigns the language and waits until its colours are painted.
    bool highlightWith(std::shared_ptr<const SyntaxLanguage> language)
    {
        QSignalSpy applied(&highlighter, &SyntaxHighlighter::tokensApplied);
        highlighter.setLanguage(std::move(language));
        return applied.wait(5000);
    }

    test::ShownEditor shown;
    RuvoTextView &view = *shown.view();
    SyntaxHighlighter highlighter{&view, readerOf(&view), DisplayFormatLayer::syntaxPainter(&view)};
};

} // namespace

// Lets the enum be used as a column type in the matcherLimits() table.
Q_DECLARE_METATYPE(ruvo::IcuRegex::FindResult)

class TestHighlighter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tokenize_data();
    void tokenize();
    void tokenizeInPieces_data();
    void tokenizeInPieces();
    void runawayRuleEndsOnlyItself_data();
    void runawayRuleEndsOnlyItself();
    void matcherLimits_data();
    void matcherLimits();
    void cancelledScanReturnsNothing();
    void exampleLanguage();

    void paintingIsDisplayOnly();
    void linesGetColoursWhenShown();
    void sameLanguageDoesNotRescan();
    void burstOfRequestsStartsOneScan();
    void outdatedResultsAreDropped_data();
    void outdatedResultsAreDropped();
    void largeTextColoursViewFirst_data();
    void largeTextColoursViewFirst();
    void coloursRemoved_data();
    void coloursRemoved();
    void destroyedWhileScanning_data();
    void destroyedWhileScanning();
    void paletteSwitchRecolours();
    void largeTextPaintsViewThenWhole();
    void editsMoveColours_data();
    void editsMoveColours();
    void matchBackgroundsMergeWithColours();
};

void TestHighlighter::initTestCase()
{
    // First use from a background thread, before any highlighter ran: the
    // queue must still belong to the main thread, where results are posted.
    QThreadPool *queue = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&queue] { queue = highlightQueue(); }));
    worker->start();
    // Joining the worker before reading the pointer it wrote avoids a data race.
    QVERIFY(worker->wait(5000));
    QVERIFY(queue);
    QCOMPARE(queue->thread(), QCoreApplication::instance()->thread());
}

void TestHighlighter::tokenize_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tokens");

    // The match at 0 is taken before the one at 1, although the rule for b is listed first.
    QTest::newRow("leftmost match wins over rule order") << QStringList{"b=b", "a=a"} << "ab" << "0+1:a 1+1:b";
    // Both rules match at 0 and kw takes "if". The word rule then searches again from 2 and finds
    // "fy", and later "x" at 5.
    QTest::newRow("same start: first rule wins, the other resumes after it")
        << QStringList{"kw=if", "word=\\w+"} << "iffy x" << "0+2:kw 2+2:word 5+1:word";
    // The string covers 0 to 3, so the "if" at 1 yields nothing and the next one, at 5, is found.
    QTest::newRow("a match inside a winner is discarded")
        << QStringList{"str=\"[^\"]*\"", "kw=\\bif\\b"} << "\"if\" if" << "0+4:str 5+2:kw";
    // "ac" matches without its group, so it gives no token, yet its c is used up and the second
    // rule cannot have it. In "abc", which starts at 3, the group is the b at 4.
    QTest::newRow("absent optional group: no token, text consumed")
        << QStringList{"g/1=a(b)?c", "c=c"} << "ac abc" << "4+1:g";
    // The a at 0 matches through the first alternative, which leaves group 2 unset, so only the b
    // at 1 is painted.
    QTest::newRow("group of a later alternative") << QStringList{"n/2=(a)|(b)"} << "ab" << "1+1:n";
    QTest::newRow("empty group: no token") << QStringList{"g/1=a(x*)b"} << "ab" << "";
    // The pattern also matches nothing at all, as at 0; such empty matches are skipped.
    QTest::newRow("star pattern: only non-empty matches") << QStringList{"x=x*"} << "axxbx" << "1+2:x 4+1:x";
    // The matches at 1 and 3 are empty, so the scan has to move on by itself or it would find the
    // same one forever.
    QTest::newRow("look-ahead only: cannot stall") << QStringList{"la=(?=b)"} << "abab" << "";
    // The second rule's first match, "ab" at 1, starts inside the winner and is dropped. Searching
    // again from 2, "b1" matches only because the look-behind can still see the a at 1.
    QTest::newRow("look-behind sees text before the search start")
        << QStringList{"a=xa", "b=a.|(?<=a)b\\d"} << "xab1" << "0+2:a 2+2:b";
    // After "xx" the search for foo resumes at 2. The x before it is still seen, so there is no
    // word boundary and no match; cutting the text off at 2 would wrongly create one.
    QTest::newRow("word boundary sees text before the search start")
        << QStringList{"x=xx", "foo=\\bfoo|xfoo"} << "xxfoo" << "0+2:x";
    // Once a has won at 0, the other rule resumes at 1. That is not a line start, so ^b has to
    // wait for the b at 3.
    QTest::newRow("^ only at real line starts") << QStringList{"a=a", "b=^b|ab"} << "ab\nb" << "0+1:a 3+1:b";
    QTest::newRow("$ at every line end") << QStringList{"end=\\w$"} << "ab\ncd" << "1+1:end 4+1:end";
    // The first A is followed by a line break and "aXb" has the wrong case, which leaves "A-B" at
    // 8.
    QTest::newRow("dot stops at line breaks; case counts")
        << QStringList{"r=A.B"} << "A\nB aXb A-B" << "8+3:r";
    // The emoji is a surrogate pair and takes two units, so the x is at 2.
    QTest::newRow("positions in UTF-16 units") << QStringList{"x=x"} << "😀x" << "2+1:x";
    // A group inside a look-around can lie outside its match: only the part
    // within the match is painted, so tokens still never overlap.
    QTest::newRow("group in a look-ahead, after the match")
        << QStringList{"a/1=a(?=(bc))", "b=b"} << "abc" << "1+1:b";
    // The match is the c at 2, while its group covers 0 to 1, wholly before it, so nothing is
    // painted for that rule.
    QTest::newRow("group in a look-behind, before the match")
        << QStringList{"x=x", "c/1=(?<=(xy))c"} << "xyc" << "0+1:x";
    // The group covers three units but the match only two, so the token is cut to 0+2 and the c at
    // 2 is left for the second rule.
    QTest::newRow("group in a look-ahead, longer than the match")
        << QStringList{"ab/1=(?=(abc))ab", "c=c"} << "abc" << "0+2:ab 2+1:c";
    QTest::newRow("empty text") << QStringList{"x=x*"} << "" << "";
    QTest::newRow("no rules") << QStringList{} << "abc" << "";
}

void TestHighlighter::tokenize()
{
    QFETCH(QStringList, rules);
    QFETCH(QString, text);
    QFETCH(QString, tokens);

    ScanCancellation cancellation;
    // The ruvo:: prefix is needed: inside this class a plain tokenize would name the test method
    // itself.
    QCOMPARE(describe(ruvo::tokenize(text, *makeLanguage(rules), cancellation)), tokens);
}

// Matches that run over line starts, where the pieces are cut.
void TestHighlighter::tokenizeInPieces_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QString>("text");

    const QStringList code = {"comment=/\\*[\\s\\S]*?\\*/", "comment=//.*", "str=\"[^\"\\n]*\"",
                              "raw=R\"\\([\\s\\S]*?\\)\"", "pre=^#\\w+", "kw=\\b(?:if|int|return)\\b",
                              "call=\\w+(?=\\()", "word=\\w+"};
    QString lines;
    for (int i = 0; i < 60; ++i) {
        lines += QStringLiteral("#define X%1\nint f%1() { return \"/*\" ; } // */ %1\n").arg(i);
        if (i % 7 == 0)
            lines += QStringLiteral("/* a comment\nover if\nthree lines */ if (x) return 1;\n");
        if (i % 11 == 0)
            lines += QStringLiteral("R\"(raw \"\n int\n)\" int g();\n");
    }
    QTest::newRow("comments and raw strings over line starts") << code << lines;
    QTest::newRow("one comment over every piece")
        << code << QStringLiteral("int a;\n/*") + QStringLiteral("int b; // c\n").repeated(200) + QStringLiteral("*/ int d;\n");
    QTest::newRow("comment never closed") << code << QStringLiteral("x /* ") + QStringLiteral("int y;\n").repeated(300);
    // Look-behind and "^" see the text before a cut; an empty match sits on one.
    QTest::newRow("look-behind and anchors at the cuts")
        << QStringList{"after=(?<=x\\n)y+", "start=^[ab]", "empty=(?=\\n)"} << QStringLiteral("x\nyy ab\nb\n").repeated(150);
}

// Every way of cutting the text gives the tokens of one scan of it all.
void TestHighlighter::tokenizeInPieces()
{
    QFETCH(QStringList, rules);
    QFETCH(QString, text);

    const std::shared_ptr<const SyntaxLanguage> language = makeLanguage(rules);
    ScanCancellation cancellation;
    const QString whole = describe(ruvo::tokenize(text, *language, cancellation));
    QVERIFY(!whole.isEmpty());
    for (const int pieces : {2, 3, 5, 8, 40})
        QCOMPARE(describe(ruvo::tokenizeInPieces(text, *language, cancellation, pieces)), whole);

    // A piece scanned ahead (the part in view) is handed over on its own
    // and changes nothing in the whole, also where it starts inside a match
    // (-1: the line after a comment's start).
    for (const int percent : {0, 40, 90, -1}) {
        EarlyPiece early;
        const qsizetype near = percent >= 0 ? text.size() * percent / 100 : text.indexOf(u"/* ", text.size() / 3);
        if (near < 0)
            continue;
        early.from = percent == 0 ? 0 : text.indexOf(u'\n', near) + 1;
        early.to = text.indexOf(u'\n', early.from + text.size() / 20) + 1;
        QList<qsizetype> handed; // the start of each handed piece's first token, and its exit
        early.scanned = [&](const QList<SyntaxToken> &tokens, qsizetype exit) {
            handed << (tokens.isEmpty() ? early.from : tokens.first().start) << exit;
        };
        for (const int pieces : {1, 3, 8}) {
            handed.clear();
            QCOMPARE(describe(ruvo::tokenizeInPieces(text, *language, cancellation, pieces, &early)), whole);
            QCOMPARE(handed.size(), 2);
            QVERIFY2(handed[0] >= early.from && handed[1] >= early.to, qPrintable(QStringLiteral("at %1").arg(percent)));
        }
    }
}

void TestHighlighter::runawayRuleEndsOnlyItself_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tokens");

    // The final b keeps $ from matching, and the ways to split the run of a's grow exponentially.
    // The rule has to give up, while the b at 5000 is still found.
    QTest::newRow("catastrophic backtracking")
        << QStringList{"bad=(a+)+$", "b=b"} << QString(5000, u'a') + u'b' << "5000+1:b";
    // One quote, a million x's, a quote and a space put the y at 1,000,003. The string rule loops
    // once per character and runs out of stack, so it yields no token.
    QTest::newRow("stack overflow on a 1 MB string")
        << QStringList{"str=\"(?:[^\"\\\\]|\\\\.)*\"", "y=y"} << u'"' + QString(1'000'000, u'x') + QStringLiteral("\" y")
        << "1000003+1:y";
}

void TestHighlighter::runawayRuleEndsOnlyItself()
{
    QFETCH(QStringList, rules);
    QFETCH(QString, text);
    QFETCH(QString, tokens);

    ScanCancellation cancellation;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(describe(ruvo::tokenize(text, *makeLanguage(rules), cancellation)), tokens);
    // The time is only logged; no limit is checked, so a slow machine does not fail the test here.
    qInfo("scan took %lld ms", clock.elapsed());
}

void TestHighlighter::matcherLimits_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("timeLimitSteps");
    QTest::addColumn<int>("stackLimitBytes");
    QTest::addColumn<int>("stopAtPoll"); // 0: never stop
    QTest::addColumn<int>("startsBefore"); // -1: the text's end
    QTest::addColumn<IcuRegex::FindResult>("result");

    const QString backtracking = QString(40, u'a') + u'b';
    QTest::newRow("found") << "a+b" << backtracking << 0 << 8'000'000 << 0 << -1 << IcuRegex::FindResult::Found;
    QTest::newRow("time limit") << "(a+)+$" << backtracking << 20 << 8'000'000 << 0 << -1
                                << IcuRegex::FindResult::RanAway;
    QTest::newRow("stack limit") << "(?:x|y)*z" << QString(100'000, u'x') << 0 << 100'000 << 0 << -1
                                 << IcuRegex::FindResult::RanAway;
    QTest::newRow("stopped while matching") << "(a+)+$" << backtracking << 0 << 8'000'000 << 3 << -1
                                            << IcuRegex::FindResult::Stopped;
    // Given up at a position, not stopped: the scan goes on without that rule.
    QTest::newRow("none starts before the limit") << "\\bR\"" << QString(10'000, u'x') + QStringLiteral(" R\"") << 0 << 8'000'000
                                                  << 0 << 100 << IcuRegex::FindResult::NotFound;
    QTest::newRow("a match before the limit runs past it") << "/\\*[\\s\\S]*?\\*/" << "x /* a\nb */" << 0
                                                           << 8'000'000 << 0 << 3 << IcuRegex::FindResult::Found;
}

void TestHighlighter::matcherLimits()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(int, timeLimitSteps);
    QFETCH(int, stackLimitBytes);
    QFETCH(int, stopAtPoll);
    QFETCH(int, startsBefore);
    QFETCH(IcuRegex::FindResult, result);

    const std::shared_ptr<const IcuRegex> regex = IcuRegex::compile(pattern).regex;
    QVERIFY(regex);
    int polls = 0;
    IcuRegex::Matcher matcher(*regex, text, [&] { return ++polls == stopAtPoll; },
                              {timeLimitSteps, stackLimitBytes});
    QCOMPARE(matcher.findNext(0, text.size(), startsBefore < 0 ? text.size() : startsBefore), result);
    if (result == IcuRegex::FindResult::Found && startsBefore >= 0)
        QCOMPARE(matcher.group(0).end, text.size()); // the whole match, past the limit
    if (stopAtPoll > 0)
        QCOMPARE(polls, stopAtPoll);
}

void TestHighlighter::cancelledScanReturnsNothing()
{
    ScanCancellation cancellation;
    // Cancelled before the scan starts; otherwise the three digits would give three tokens.
    cancellation.cancel();
    QCOMPARE(ruvo::tokenize(QStringLiteral("1 2 3"), *makeLanguage({"n=\\d"}), cancellation).size(), 0);
}

void TestHighlighter::exampleLanguage()
{
    const QDir folder(QStringLiteral(RUVO_TEST_DATA "/syntax"));
    const Json5Result ini = parseJson5(QString::fromUtf8(test::readFile(folder.filePath("syntax/ini.syntax"))));
    QVERIFY(ini.value);
    // The included file is parsed first, because its value is passed in along with its name and
    // path.
    const SyntaxParseResult result = parseSyntaxDefinition(test::readFile(folder.filePath("syntax.json")),
                                                           "syntax.json", {{"ini", "syntax/ini.syntax", *ini.value}});
    QVERIFY(std::holds_alternative<ParsedSyntaxDefinition>(result));
    // The language is chosen by file URL, as for a document that is being opened.
    const auto language =
        std::get<ParsedSyntaxDefinition>(result).definition.languageFor(QUrl::fromLocalFile(folder.filePath("sample.ini")));
    QVERIFY(language);

    ScanCancellation cancellation;
    const QString sample = QString::fromUtf8(test::readFile(folder.filePath("sample.ini")));
    // These offsets are tied to the exact contents of sample.ini, so an edit there means new
    // numbers here. The comment ends at 10 and the section starts at 11, which leaves one unit
    // without a token.
    QCOMPARE(describe(ruvo::tokenize(sample, *language, cancellation)),
             QStringLiteral("0+10:comment 11+8:section 20+4:key 27+17:string 45+4:key 50+4:number "
                            "72+8:section 81+5:key 89+4:number"));
}

void TestHighlighter::paintingIsDisplayOnly()
{
    Editor editor(QStringLiteral("let x = 42;\nlet y = 7;"));
    QVERIFY(editor.shown.exposed);
    QSignalSpy textChanged(&editor.view, &RuvoTextView::textDidChange);
    QSignalSpy contentsChange(&editor.view, &RuvoTextView::contentsChange);

    QVERIFY(editor.highlightWith(makeLanguage({"num=\\d+"})));

    QCOMPARE(foregroundAt(editor.view, 8), kNumberColor.light.toQColor());
    QCOMPARE(foregroundAt(editor.view, 9), kNumberColor.light.toQColor());
    QCOMPARE(foregroundAt(editor.view, 20), kNumberColor.light.toQColor());
    QVERIFY(!foregroundAt(editor.view, 0).isValid());
    QCOMPARE(editor.view.text(), QStringLiteral("let x = 42;\nlet y = 7;"));
    QVERIFY(!editor.view.isUndoAvailable());
    // The editor writes the text back on textChanged: painting must not look like an edit.
    QCOMPARE(textChanged.count(), 0);
    QCOMPARE(contentsChange.count(), 0);
}

void TestHighlighter::linesGetColoursWhenShown()
{
    QString text;
    for (int line = 0; line < 3000; ++line)
        text += QStringLiteral("line %1\n").arg(line);
    Editor editor(text);
    QVERIFY(editor.shown.exposed);
    QVERIFY(editor.highlightWith(makeLanguage({"num=\\d+"})));
    const qsizetype last = editor.view.textStorage().lineStart(2999);

    QTRY_VERIFY(foregroundAt(editor.view, 5).isValid());
    editor.view.verticalScrollBar()->setValue(editor.view.verticalScrollBar()->maximum());
    QTRY_COMPARE(foregroundAt(editor.view, int(last) + 5), kNumberColor.light.toQColor());
}

void TestHighlighter::sameLanguageDoesNotRescan()
{
    Editor editor(QStringLiteral("1 2"));
    QVERIFY(editor.shown.exposed);
    const auto language = makeLanguage({"num=\\d"});
    QVERIFY(editor.highlightWith(language));
    const qint64 generation = editor.highlighter.generation();
    QSignalSpy started(&editor.highlighter, &SyntaxHighlighter::scanStarted);

    editor.highlighter.setLanguage(language);
    QTest::qWait(50);
    QCOMPARE(editor.highlighter.generation(), generation);
    QCOMPARE(started.count(), 0);

    // Equal rules in another object: a new language as far as the editor knows.
    QVERIFY(editor.highlightWith(std::make_shared<SyntaxLanguage>(*language)));
    QCOMPARE(editor.highlighter.generation(), generation + 1);
    QCOMPARE(started.count(), 1);
}

void TestHighlighter::burstOfRequestsStartsOneScan()
{
    Editor editor(QStringLiteral("1"));
    QVERIFY(editor.shown.exposed);
    QVERIFY(editor.highlightWith(makeLanguage({"num=\\d"})));
    QSignalSpy started(&editor.highlighter, &SyntaxHighlighter::scanStarted);
    QSignalSpy applied(&editor.highlighter, &SyntaxHighlighter::tokensApplied);

    for (int key = 0; key < 5; ++key) {
        editor.view.insertText(QStringLiteral("2"));
        editor.highlighter.scheduleHighlight(0.15);
    }
    QCoreApplication::processEvents();
    QCOMPARE(started.count(), 0);

    QTRY_COMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toLongLong(), editor.highlighter.generation());
    QTRY_COMPARE(applied.count(), 1);
    QTest::qWait(300);
    QCOMPARE(started.count(), 1);
}

void TestHighlighter::outdatedResultsAreDropped_data()
{
    QTest::addColumn<bool>("editText"); // otherwise: a newer request
    QTest::newRow("text edited after the snapshot") << true;
    QTest::newRow("newer request made") << false;
}

void TestHighlighter::outdatedResultsAreDropped()
{
    QFETCH(bool, editText);

    Editor editor(QStringLiteral("12 34"));
    QVERIFY(editor.shown.exposed);
    // Runs right after the snapshot went to the queue, before any result can come back.
    connect(&editor.highlighter, &SyntaxHighlighter::scanStarted, this, [&] {
        if (editText)
            editor.view.insertText(QStringLiteral("5"));
        else
            editor.highlighter.scheduleHighlight(60);
    }, Qt::SingleShotConnection);
    QSignalSpy started(&editor.highlighter, &SyntaxHighlighter::scanStarted);
    QSignalSpy applied(&editor.highlighter, &SyntaxHighlighter::tokensApplied);

    editor.highlighter.setLanguage(makeLanguage({"num=\\d+"}));
    QVERIFY(started.wait(5000));
    drainHighlightQueue();

    QCOMPARE(applied.count(), 0);
    QCOMPARE(colourMask(editor.view).count(u'#'), 0);
}

void TestHighlighter::largeTextColoursViewFirst_data()
{
    QTest::addColumn<int>("topLine");
    QTest::addColumn<QString>("comment"); // "from-to": a block comment over these lines
    QTest::addColumn<bool>("edit");       // the rescan follows typing at the top line

    QTest::newRow("view at the start") << 0 << QString() << false;
    QTest::newRow("view far down") << 3500 << QString() << false;
    QTest::newRow("comment opened far above the view") << 3500 << QStringLiteral("1000-3510") << false;
    QTest::newRow("typing far down keeps the other colours") << 3500 << QString() << true;
}

// The editor's own highlighter colours the lines in view before the rest of
// a large text, wherever the view is; the colours in the end are one whole
// scan's, also where a match runs into the view from far above it.
void TestHighlighter::largeTextColoursViewFirst()
{
    QFETCH(int, topLine);
    QFETCH(QString, comment);
    QFETCH(bool, edit);

    QStringList lines(4000, u'7' + QString(97, u'x'));  // 99 units and a line break each
    if (!comment.isEmpty()) {
        lines[comment.section(u'-', 0, 0).toInt()].replace(1, 2, QStringLiteral("/*"));
        lines[comment.section(u'-', 1, 1).toInt()].replace(1, 2, QStringLiteral("*/"));
    }
    test::ShownEditor shown(lines.join(u'\n') + u'\n');
    QVERIFY(shown.exposed);
    RuvoTextView &view = *shown.view();
    auto *highlighter = shown.editor->findChild<SyntaxHighlighter *>();
    QVERIFY(highlighter);
    const std::shared_ptr<const SyntaxLanguage> language = makeLanguage({"comment=/\\*[\\s\\S]*?\\*/", "num=^\\d"});
    const qsizetype top = shown.lineStart(topLine);
    view.scrollToPosition(top);
    QCOMPARE(view.topPosition(), top);

    if (edit) {
        QSignalSpy whole(highlighter, &SyntaxHighlighter::tokensApplied);
        shown.inputs.language = language;
        shown.update();
        QVERIFY(whole.wait(10'000));
        view.setCursorPosition(top + 1);
        view.insertText(QStringLiteral("y"));
    }
    const auto coloured = [&](qsizetype position) { return foregroundAt(view, int(position)).isValid() ? 1 : 0; };
    const auto look = [&] { return QStringLiteral("%1 %2").arg(coloured(0)).arg(coloured(top)); };
    QStringList seen;
    connect(highlighter, &SyntaxHighlighter::firstScreenApplied, &view, [&] { seen << u"view: "_qs + look(); });
    connect(highlighter, &SyntaxHighlighter::tokensApplied, &view, [&] { seen << u"whole: "_qs + look(); });
    shown.inputs.language = language;
    shown.update();
    // Before the whole scan: the top line has its colour and the start of
    // the text only what it had (nothing yet, or the colours kept from before).
    const QString startBefore = topLine == 0 || edit ? u"1"_qs : u"0"_qs;
    QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{u"view: "_qs + startBefore + u" 1"_qs, u"whole: 1 1"_qs}), 10'000);

    ScanCancellation cancellation;
    QStringList expected;
    for (const SyntaxToken &token : ruvo::tokenize(view.text(), *language, cancellation))
        expected << QStringLiteral("%1+%2").arg(token.start).arg(token.length);
    QStringList painted;
    for (const QTextLayout::FormatRange &range : DisplayFormatLayer::of(&view)->formats(0, view.textStorage().size()))
        painted << QStringLiteral("%1+%2").arg(range.start).arg(range.length);
    QCOMPARE(painted, expected);
}

void TestHighlighter::coloursRemoved_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("coloured");

    QTest::newRow("language removed") << "no language" << false;
    QTest::newRow("text emptied") << "empty" << false;
    // The limit is inclusive: this length is still coloured, and one unit more removes all
    // colours.
    QTest::newRow("exactly 2,000,000 units") << "2000000" << true;
    QTest::newRow("2,000,001 units") << "2000001" << false;
}

void TestHighlighter::coloursRemoved()
{
    QFETCH(QString, action);
    QFETCH(bool, coloured);

    Editor editor(QStringLiteral("7 and 7"));
    QVERIFY(editor.shown.exposed);
    QVERIFY(editor.highlightWith(makeLanguage({"num=^\\d"})));
    QVERIFY(foregroundAt(editor.view, 0).isValid());
    QSignalSpy applied(&editor.highlighter, &SyntaxHighlighter::tokensApplied);

    if (action == u"no language") {
        editor.highlighter.setLanguage(nullptr);
    } else {
        QString text;
        if (action != u"empty") {
            const QString line = u'7' + QString(98, u'x') + u'\n'; // 100 units
            text = line.repeated(20'000);
            QCOMPARE(text.size(), kMaxHighlightLength);
            if (action == u"2000001")
                text += u'x';
        }
        editor.view.replaceText(text);
        editor.highlighter.scheduleHighlight(0);
    }
    QVERIFY(applied.wait(10'000));

    const int lastSeven = int(editor.view.text().lastIndexOf(QStringLiteral("\n7"))) + 1;
    QCOMPARE(foregroundAt(editor.view, 0).isValid(), coloured);
    QCOMPARE(foregroundAt(editor.view, lastSeven).isValid(), coloured);
}

void TestHighlighter::destroyedWhileScanning_data()
{
    QTest::addColumn<bool>("destroyHighlighter");
    QTest::addColumn<bool>("destroyView");
    QTest::addColumn<bool>("resultQueued"); // otherwise the scan is still running

    QTest::newRow("highlighter gone, result queued") << true << false << true;
    QTest::newRow("highlighter gone, scan running") << true << false << false;
    QTest::newRow("view gone, result queued") << false << true << true;
    QTest::newRow("both gone, scan running") << true << true << false;
}

void TestHighlighter::destroyedWhileScanning()
{
    QFETCH(bool, destroyHighlighter);
    QFETCH(bool, destroyView);
    QFETCH(bool, resultQueued);

    // Both objects live on the heap so that each row can destroy them separately and at a chosen
    // moment.
    auto view = std::make_unique<RuvoTextView>();
    view->replaceText(QString(200'000, u'a') + u'b');
    auto highlighter = std::make_unique<SyntaxHighlighter>(view.get(), readerOf(view.get()),
                                                           DisplayFormatLayer::syntaxPainter(view.get()));
    QSignalSpy started(highlighter.get(), &SyntaxHighlighter::scanStarted);
    QSignalSpy applied(highlighter.get(), &SyntaxHighlighter::tokensApplied);
    // A runaway rule keeps the scan busy until it is cancelled or gives up.
    highlighter->setLanguage(makeLanguage(resultQueued ? QStringList{"a=a+"} : QStringList{"bad=(a+)+$"}));
    QVERIFY(started.wait(5000));
    // Only waits for the pool and processes no events, so the result stays undelivered while the
    // objects are destroyed.
    if (resultQueued)
        highlightQueue()->waitForDone(); // the result now waits in the main thread's queue

    if (destroyHighlighter)
        highlighter.reset();
    if (destroyView)
        view.reset();
    // Delivers whatever is still pending, now that its receiver or the view may be gone.
    drainHighlightQueue();

    // Reached only in the row where just the view is destroyed: a new request on the surviving
    // highlighter must then end without applying anything.
    if (highlighter) {
        highlighter->scheduleHighlight(0);
        QTest::qWait(50);
        QCOMPARE(applied.count(), 0);
    }
    // With the highlighter gone, a result that arrives late must not colour the view that is left.
    if (view)
        QCOMPARE(colourMask(*view).count(u'#'), 0);
}

void TestHighlighter::paletteSwitchRecolours()
{
    const QPalette original = QApplication::palette();
    Editor editor(QStringLiteral("x = 1"));
    QVERIFY(editor.shown.exposed);
    QVERIFY(editor.highlightWith(makeLanguage({"num=\\d"})));
    DisplayFormatLayer *layer = DisplayFormatLayer::of(&editor.view);
    QSignalSpy started(&editor.highlighter, &SyntaxHighlighter::scanStarted);

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
    QApplication::setPalette(dark);
    QTRY_VERIFY(layer->usesDarkColors());
    QTRY_COMPARE(foregroundAt(editor.view, 4), kNumberColor.dark.toQColor());

    QApplication::setPalette(original);
    QTRY_VERIFY(!layer->usesDarkColors());
    QTRY_COMPARE(foregroundAt(editor.view, 4), kNumberColor.light.toQColor());
    QCOMPARE(started.count(), 0);
}

// What the painter is told: the part in view, then the whole text, each
// with tokens only inside the range it replaces.
void TestHighlighter::largeTextPaintsViewThenWhole()
{
    RuvoTextView view;
    view.replaceText(QStringLiteral("word 12\n").repeated(40'000)); // 320,000 units
    QStringList painted;
    SyntaxHighlighter highlighter(&view, readerOf(&view),
                                  [&](const QList<SyntaxToken> &tokens, qsizetype length, qsizetype from, qsizetype to) {
                                      const bool inside = std::all_of(tokens.begin(), tokens.end(), [&](const SyntaxToken &t) {
                                          return t.start >= from && t.end() <= to;
                                      });
                                      painted << QStringLiteral("%1 %2 %3 %4")
                                                     .arg(from <= 200'000 && to >= 200'080 ? "view" : "other")
                                                     .arg(from == 0 && to == length ? "whole" : "part")
                                                     .arg(inside ? "inside" : "outside")
                                                     .arg(tokens.size() >= 10 ? "tokens" : "few");
                                  });
    highlighter.setVisibleRangeReader([] { return std::pair<qsizetype, qsizetype>(200'000, 200'800); });
    QSignalSpy applied(&highlighter, &SyntaxHighlighter::tokensApplied);
    highlighter.setLanguage(makeLanguage({"num=\\d+"}));
    QVERIFY(applied.wait(10'000));
    QCOMPARE(painted, (QStringList{"view part inside tokens", "view whole inside tokens"}));
}

void TestHighlighter::editsMoveColours_data()
{
    // The masks give the colours right after the edit, as moved along with the text and before any
    // new scan.
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("mask");

    // Before every edit: "ab 123\ncd 45" painted as "...###\n...##".
    QTest::newRow("typing before a token moves it") << 0 << 0 << "xx" << ".....###\n...##";
    QTest::newRow("typing inside a token extends it") << 4 << 0 << "9" << "...####\n...##";
    // The inserted text does not take on the colour of the token it touches, so the x at 6 is
    // plain.
    QTest::newRow("typing right after a token stays plain") << 6 << 0 << "x" << "...###.\n...##";
    QTest::newRow("typing right before a token stays plain") << 3 << 0 << "x" << "....###\n...##";
    // Removes the line break at 6, so the second line's token moves from 10 to 9.
    QTest::newRow("joined lines keep the second line's colours") << 6 << 1 << "" << "...###...##";
    QTest::newRow("a new line inside a token splits it") << 4 << 0 << "\n" << "...#\n##\n...##";
    QTest::newRow("a deleted token disappears") << 3 << 3 << "" << "...\n...##";
    // Removes 4 to 9, which takes the end of the first token and the start of the second line.
    // What is left is "ab 1", an empty line and "45".
    QTest::newRow("replacing across lines") << 4 << 6 << "\n\n" << "...#\n\n##";
}

void TestHighlighter::editsMoveColours()
{
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(QString, mask);

    Editor editor(QStringLiteral("ab 123\ncd 45"));
    QVERIFY(editor.shown.exposed);
    QVERIFY(editor.highlightWith(makeLanguage({"num=\\d+"})));
    QCOMPARE(colourMask(editor.view), QStringLiteral("...###\n...##"));

    editor.view.setSelection(position, position + removed);
    if (inserted.isEmpty())
        editor.view.deleteSelection();
    else
        editor.view.insertText(inserted);
    QCOMPARE(colourMask(editor.view), mask);
}

void TestHighlighter::matchBackgroundsMergeWithColours()
{
    Editor editor(QStringLiteral("ab 123\ncd"));
    QVERIFY(editor.shown.exposed);
    QVERIFY(editor.highlightWith(makeLanguage({"num=\\d+"})));
    DisplayFormatLayer *layer = DisplayFormatLayer::of(&editor.view);
    const QColor yellow(255, 255, 0, 153);
    const QColor orange(255, 149, 0);

    // The last match ends beyond the text and is not painted.
    layer->setMatches({{4, 2}, {7, 2}, {8, 5}}, 1, {orange, yellow, {}});
    QCOMPARE(foregroundAt(editor.view, 3), kNumberColor.light.toQColor());
    QVERIFY(!backgroundAt(editor.view, 3).isValid());
    QCOMPARE(foregroundAt(editor.view, 4), kNumberColor.light.toQColor());
    QCOMPARE(backgroundAt(editor.view, 4), yellow);
    QCOMPARE(backgroundAt(editor.view, 8), orange);

    layer->setMatches({}, -1, {orange, yellow, {}});
    QVERIFY(!backgroundAt(editor.view, 4).isValid());
    QCOMPARE(foregroundAt(editor.view, 4), kNumberColor.light.toQColor());
    QVERIFY(!editor.view.isUndoAvailable());
}

// Provides main() with an application object, which the widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
