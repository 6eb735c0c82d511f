#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "editor/RuvoTextView.h"
#include "editor/DisplayFormatLayer.h"
#include "syntax/SyntaxHighlighter.h"
#include "views/AboutView.h"
#include "views/ExportProgressView.h"
#include "views/ContentView.h"

#include "AppFixture.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace ruvo;

namespace {

// A window showing one document through a ContentView, with a store of its
// own in a temporary HOME.
struct ShownContent {
    // The outcome of waiting for the window is kept in `exposed` for the test to verify, because a
    // failing QVERIFY in here would only return from the constructor and let the test run on.
    ShownContent()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The content keeps pointers to `state` and `store`, while the window owns it as its
        // parent and deletes it.
        content = new ContentView(&state, &store, nullptr, {}, &window);
        layout->addWidget(content);
        window.resize(720, 480);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    // Null while the preview has taken the editor's place. Leaving the preview builds a new
    // editor, so the pointer must be fetched again after a change of mode.
    RuvoTextView *textView() const { return content->editorView() ? content->editorView()->textView() : nullptr; }
    // Found by object name at whatever depth it sits in the bar, so renaming the field makes this
    // return null.
    QLineEdit *searchField() const { return content->searchBar()->findChild<QLineEdit *>(QStringLiteral("searchField")); }
    // Lets the queued recomposition run.
    bool settle()
    {
        // The spy counts only from here on, so settle() has to follow the state change with no
        // event loop in between. If the composition has already run, the wait times out and the
        // result is false.
        QSignalSpy composed(content, &ContentView::composed);
        return composed.wait(1000);
    }

    // The order of these members matters. The temporary HOME is in place before the store is
    // created, and as members are destroyed in reverse, the window takes the ContentView down
    // while the state and store it points to still exist.
    test::TemporaryHome home;
    test::ScopedScriptedDialogs dialogs;
    ConfigStore store;
    AppState state;
    QWidget window;
    ContentView *content = nullptr;
    bool exposed = false;
};

// Gives the first foreground set by the display formats on the one character at `position`, or an
// invalid colour if there is none. That lets a retrying comparison wait for highlighting that has
// not run yet.
QColor foregroundAt(RuvoTextView *view, int position)
{
    for (const QTextLayout::FormatRange &range : DisplayFormatLayer::of(view)->formats(position, position + 1)) {
        if (range.format.hasProperty(QTextFormat::ForegroundBrush))
            return range.format.foreground().color();
    }
    return {};
}

} // namespace

// Qt Test calls a slot ending in _data to fill a table, then runs the slot of the same name once
// per row. The tests create their own state and store, so rows do not influence one another
// through them.
class ContentViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void childInputsFollowTheDocument_data();
    void childInputsFollowTheDocument();
    void languageIsChosenByLowerCasedExtension_data();
    void languageIsChosenByLowerCasedExtension();
    void changesOfOneTurnRecomposeOnce();
    void findBarStepsWrapAround_data();
    void findBarStepsWrapAround();
    void findBarFloatsAtTheTopCentre();
    void currentMatchIsNeverUnderTheFindBar_data();
    void currentMatchIsNeverUnderTheFindBar();
    void findFieldSelectsItsTextWhenFocused();
    void matchesStayReadableInBothAppearances_data();
    void matchesStayReadableInBothAppearances();
    void escapeInTheFindBarReturnsToTheText();
    void previewShowsTheTextAndLeavingItBuildsANewEditor();
    void previewShowsSearchMatchesInBold_data();
    void previewShowsSearchMatchesInBold();
    void previewResolvesAgainstTheDocumentsFolder();
    void aboutSheetFollowsTheDocument();
    void exportProgressSheetFollowsTheFetch();
    void rustFileIsColouredAndConfigChangesReachTheEditor();
    void typingMarksTheWindowEditedAndSaveWritesTheFile_data();
    void typingMarksTheWindowEditedAndSaveWritesTheFile();
};

void ContentViewTest::initTestCase()
{
    // Must come before a test asks for a standard path: in test mode QStandardPaths answers with
    // separate locations, which keeps the user's own settings and data out of the run.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("ruvo-tests"));
    QApplication::setApplicationName(QStringLiteral("ruvo-tests"));
}

void ContentViewTest::childInputsFollowTheDocument_data()
{
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<QString>("search");
    // What the document stores may differ from what the children are shown, hence a column for
    // each.
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<QString>("editorSearch");
    QTest::addColumn<int>("matchCount");
    QTest::addColumn<int>("shownIndex"); // -1: none

    QTest::newRow("bar hidden: no search, no matches") << false << "foo" << 0 << "" << 0 << -1;
    QTest::newRow("bar shown") << true << "foo" << 1 << "foo" << 3 << 1;
    // Three matches have the indexes 0 to 2, so a stored 5 is shown as 2.
    QTest::newRow("index beyond a shrunk list is clamped") << true << "foo" << 5 << "foo" << 3 << 2;
    QTest::newRow("no matches: no index") << true << "bar" << 2 << "bar" << 0 << -1;
    QTest::newRow("empty search with the bar shown") << true << "" << 0 << "" << 0 << -1;
}

void ContentViewTest::childInputsFollowTheDocument()
{
    QFETCH(bool, barShown);
    QFETCH(QString, search);
    QFETCH(int, storedIndex);
    QFETCH(QString, editorSearch);
    QFETCH(int, matchCount);
    QFETCH(int, shownIndex);

    ConfigStore store;
    AppState state;
    // One word in three spellings: the three matches expected for "foo" depend on the search
    // ignoring case.
    state.setText(QStringLiteral("foo FOO fOo"));
    state.setSearchText(search);
    state.setCurrentMatchIndex(storedIndex);
    state.setShowSearchBar(barShown);

    // One list serves both children, so that the index in the bar and the highlighted match in the
    // editor number the same matches.
    const QList<MatchRange> matches = state.matches();
    const MacEditorView::Inputs editor = ContentView::editorInputs(&state, store, matches);
    const SearchBarView::Inputs bar = ContentView::searchBarInputs(state, matches);
    // The table's int column has no way to say "none", so -1 stands for it and becomes an empty
    // optional here.
    const std::optional<int> expectedIndex = shownIndex >= 0 ? std::optional(shownIndex) : std::nullopt;

    QCOMPARE(editor.searchString, editorSearch);
    QCOMPARE(editor.matches.size(), matchCount);
    QCOMPARE(editor.currentMatchIndex, expectedIndex);
    QCOMPARE(editor.isSearchVisible, barShown);
    QCOMPARE(bar.text, search); // the document keeps its search while the bar is hidden
    QCOMPARE(bar.isVisible, barShown);
    QCOMPARE(bar.matchCount, matchCount);
    QCOMPARE(bar.currentMatchIndex, expectedIndex);
    // Clamping is done for display only. In the row with index 5 the children get 2 while the
    // document still holds 5, so deriving inputs never changes the document.
    QCOMPARE(state.currentMatchIndex(), storedIndex);
}

void ContentViewTest::languageIsChosenByLowerCasedExtension_data()
{
    QTest::addColumn<QString>("fileName"); // empty: an unsaved document
    QTest::addColumn<QString>("extension"); // of the expected language; empty for none
    QTest::newRow("unsaved") << "" << "";
    QTest::newRow("lower case") << "main.rs" << "rs";
    QTest::newRow("upper case") << "MAIN.RS" << "rs";
    QTest::newRow("last extension counts") << "notes.rs.py" << "py";
    QTest::newRow("no extension") << "Makefile" << "";
    QTest::newRow("unknown extension") << "data.zzz" << "";
}

void ContentViewTest::languageIsChosenByLowerCasedExtension()
{
    QFETCH(QString, fileName);
    QFETCH(QString, extension);

    test::TemporaryHome home;
    test::ScopedScriptedDialogs dialogs;
    ConfigStore store;
    QCOMPARE(store.ensureConfigFiles().failure, std::nullopt); // the shipped languages
    AppState state;
    // The file is not created: the language has to follow from the name alone. An unsaved document
    // simply keeps having no URL.
    if (!fileName.isEmpty())
        state.setCurrentFileURL(QUrl::fromLocalFile(home.filePath(fileName)));

    const auto language = ContentView::editorInputs(&state, store, {}).language;
    // For the rows without a language, looking up the empty extension gives a default value, so
    // both sides are null.
    QCOMPARE(language, store.syntax().languagesByExtension().value(extension));
    // Guards the comparison above, which would also hold with null on both sides if the shipped
    // languages lacked "rs" or "py".
    QCOMPARE(bool(language), !extension.isEmpty());
}

void ContentViewTest::changesOfOneTurnRecomposeOnce()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    QSignalSpy composed(shown.content, &ContentView::composed);
    shown.state.setText(QStringLiteral("one two"));
    shown.state.setShowLineNumbers(true);
    shown.state.setShowSearchBar(true);
    shown.state.setSearchText(QStringLiteral("two"));
    QVERIFY(composed.wait(1000));
    QTest::qWait(20);
    QCOMPARE(composed.size(), 1);
    QCOMPARE(shown.textView()->text(), QStringLiteral("one two"));
    QCOMPARE(shown.content->editorView()->coordinator().inputs.matches.size(), 1);
}

void ContentViewTest::findBarStepsWrapAround_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");

    // "a" matches three times in "a a a", "zz" never.
    QTest::newRow("next on the last wraps to the first") << "a" << 2 << true << 0;
    QTest::newRow("next moves on") << "a" << 0 << true << 1;
    QTest::newRow("previous on the first wraps to the last") << "a" << 0 << false << 2;
    // A stored 7 is first clamped to the last of three matches, index 2. From there next wraps to
    // 0, and previous, in the row below, gives 1.
    QTest::newRow("next from an index beyond the list") << "a" << 7 << true << 0;
    QTest::newRow("previous from an index beyond the list") << "a" << 7 << false << 1;
    // With no matches there is nothing to wrap around: the stored 4 is neither clamped nor reset.
    QTest::newRow("next with no matches does nothing") << "zz" << 4 << true << 4;
    QTest::newRow("previous with no matches does nothing") << "zz" << 4 << false << 4;
}

void ContentViewTest::findBarStepsWrapAround()
{
    QFETCH(QString, search);
    QFETCH(int, storedIndex);
    QFETCH(bool, forward);
    QFETCH(int, expected);

    ShownContent shown;
    QVERIFY(shown.exposed);
    shown.state.setText(QStringLiteral("a a a"));
    shown.state.setSearchText(search);
    shown.state.setCurrentMatchIndex(storedIndex);
    shown.state.setShowSearchBar(true);
    // The key below acts on the bar as last composed, so the bar must be showing and know its
    // matches first.
    QVERIFY(shown.settle());

    // Return and Shift-Return in the field are the bar's next and previous.
    QTest::keyClick(shown.searchField(), Qt::Key_Return, forward ? Qt::NoModifier : Qt::ShiftModifier);
    // Read without settling: a step writes its index to the document while the key is being
    // handled.
    QCOMPARE(shown.state.currentMatchIndex(), expected);
}

void ContentViewTest::findBarFloatsAtTheTopCentre()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    QCOMPARE(shown.content->minimumSize(), QSize(590, 324));
    SearchBarView *bar = shown.content->searchBar();
    // The bar exists from the start and is merely hidden, so searchBar() can be used before a
    // search begins.
    QVERIFY(!bar->isVisible());

    shown.state.setShowSearchBar(true);
    QVERIFY(shown.settle());
    const QWidget *stack = shown.content->editorStack();
    QCOMPARE(bar->parentWidget(), stack);
    // For a stack 720 wide the left edge is (720 - 400) / 2 = 160. The height is taken from the
    // bar itself and so is not tested. The comparison retries because the bar may still be on its
    // way to its place.
    QTRY_COMPARE(bar->barGeometry(), QRect((stack->width() - 400) / 2, 20, 400, bar->barGeometry().height()));
    // Qt paints sibling widgets in the order of their parent's child list, so the last child lies
    // on top.
    QCOMPARE(stack->children().last(), bar); // in front of the editor

    // No state changes here: the resize alone has to centre the bar again, at 250 for a stack 900
    // wide.
    shown.window.resize(900, 500);
    QTRY_COMPARE(bar->barGeometry().left(), (stack->width() - 400) / 2);

    shown.state.setShowSearchBar(false);
    QTRY_VERIFY(!bar->isVisible());
}

void ContentViewTest::currentMatchIsNeverUnderTheFindBar_data()
{
    QTest::addColumn<int>("matchLine"); // zero-based line of the only match
    QTest::addColumn<int>("scrolledTo"); // first line shown before searching

    // Scrolling cannot help in this row, as there is no text above the first line to scroll to.
    // Only the room kept at the top brings the line out from under the bar.
    QTest::newRow("first line, at the top") << 0 << 0;
    QTest::newRow("second line, at the top") << 1 << 0;
    QTest::newRow("far down") << 150 << 0;
    // Revealing scrolls back up to a match above the view.
    QTest::newRow("above the view") << 40 << 120;
}

// The bar floats over the top of the text: the view keeps room there while
// it shows, so the match revealed is always fully below it.
void ContentViewTest::currentMatchIsNeverUnderTheFindBar()
{
    QFETCH(int, matchLine);
    QFETCH(int, scrolledTo);
    ShownContent shown;
    QVERIFY(shown.exposed);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << (i == matchLine ? QStringLiteral("the needle is here") : QStringLiteral("hay %1").arg(i));
    shown.state.setText(lines.join(QLatin1Char('\n')));
    QVERIFY(shown.settle());
    RuvoTextView *view = shown.textView();
    view->scrollToPosition(view->textStorage().lineStart(scrolledTo));

    shown.state.setShowSearchBar(true);
    shown.state.setSearchText(QStringLiteral("needle"));
    QVERIFY(shown.settle());
    SearchBarView *bar = shown.content->searchBar();
    QTRY_COMPARE(bar->barGeometry().top(), 20); // at rest
    const qsizetype lineStart = view->textStorage().lineStart(matchLine);
    const QRectF inView = view->caretRect(lineStart);
    const QPoint top = view->viewport()->mapTo(shown.content->editorStack(), inView.topLeft().toPoint());
    const QPoint bottom = view->viewport()->mapTo(shown.content->editorStack(), inView.bottomLeft().toPoint());
    QVERIFY2(top.y() >= bar->barGeometry().bottom(),
             qPrintable(QStringLiteral("line top %1, bar bottom %2").arg(top.y()).arg(bar->barGeometry().bottom())));
    QVERIFY(bottom.y() <= view->viewport()->mapTo(shown.content->editorStack(), QPoint(0, view->viewport()->height())).y());

    // Closing the bar gives the room back.
    shown.state.setShowSearchBar(false);
    QVERIFY(shown.settle());
    QCOMPARE(view->topViewportMargin(), 0);
}

// As the platform's search field: showing the bar again with a search in it
// selects that search, so typing replaces it; a click only places the caret.
void ContentViewTest::findFieldSelectsItsTextWhenFocused()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    // Keyboard focus exists only in an active window. Without this QApplication::focusWidget()
    // stays null and the checks below cannot succeed.
    shown.window.activateWindow();
    QTRY_VERIFY(shown.window.isActiveWindow());
    shown.state.setText(QStringLiteral("find me, find me"));
    shown.state.setShowSearchBar(true);
    // Nothing here focuses the field: showing the bar has to do it. The retries also run the event
    // loop, so the recomposition happens without settle().
    QTRY_COMPARE(QApplication::focusWidget(), shown.searchField());
    QTest::keyClicks(shown.searchField(), QStringLiteral("me"));

    // The selection is made when focus arrives, so the field has to lose focus before it can be
    // tested again.
    shown.textView()->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), shown.textView());
    // The focus reason is what tells a command from a click. The shortcut reason must select the
    // text, the mouse reason further down must not.
    shown.searchField()->setFocus(Qt::ShortcutFocusReason);
    QCOMPARE(shown.searchField()->selectedText(), QStringLiteral("me"));
    // Typed over the selected "me" this leaves "find". Without the selection the letters would
    // join "me" and the search would be a longer text.
    QTest::keyClicks(shown.searchField(), QStringLiteral("find"));
    QCOMPARE(shown.state.searchText(), QStringLiteral("find"));

    shown.textView()->setFocus(Qt::MouseFocusReason);
    shown.searchField()->setFocus(Qt::MouseFocusReason);
    QVERIFY(!shown.searchField()->hasSelectedText());
}

namespace {

// WCAG relative luminance and contrast ratio.
double luminance(const QColor &color)
{
    // Turns a gamma-encoded sRGB channel into linear light: a straight line near black, a power
    // curve above it. 0 stays 0 and 1 stays 1.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The order of the colours does not matter. The ratio runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black and white, and the added 0.05 keeps the divisor above zero.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor &top, const QColor &below)
{
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + below.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + below.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + below.blueF() * (1 - alpha)));
}

} // namespace

void ContentViewTest::matchesStayReadableInBothAppearances_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("base");
    QTest::newRow("light") << QColor(239, 239, 239) << QColor(Qt::white);
    QTest::newRow("dark") << QColor(45, 45, 45) << QColor(30, 30, 30);
}

// The text on a match keeps 3:1 against it, whatever colour the syntax gave
// the text: the colour actually laid out over the match is checked.
void ContentViewTest::matchesStayReadableInBothAppearances()
{
    QFETCH(QColor, window);
    QFETCH(QColor, base);
    ShownContent shown;
    QVERIFY(shown.exposed);
    QPalette palette = shown.window.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    // Keeps the palette consistent with itself: a window of lightness 239 gets text of 20, one of
    // 45 gets 230.
    palette.setColor(QPalette::Text, window.lightness() < 128 ? QColor(230, 230, 230) : QColor(20, 20, 20));
    // Set on the window, from which the editor inherits it like the other child widgets.
    shown.window.setPalette(palette);
    shown.state.setText(QStringLiteral("one two one"));
    shown.state.setShowSearchBar(true);
    shown.state.setSearchText(QStringLiteral("one"));
    QVERIFY(shown.settle());
    RuvoTextView *view = shown.textView();
    const QList<QTextLayout::FormatRange> formats = DisplayFormatLayer::of(view)->formats(0, view->textStorage().size());
    // Counts the matches looked at, since the loop would also pass if nothing had been painted.
    int checked = 0;
    for (const QTextLayout::FormatRange &range : formats) {
        // Ranges that only colour the text, such as those of syntax highlighting, are not matches.
        if (!range.format.hasProperty(QTextFormat::BackgroundBrush))
            continue;
        // The colour of the other matches is translucent, so what the reader sees behind the text
        // is that colour mixed with the base.
        const QColor background = over(range.format.background().color(), base);
        // A range without a foreground of its own is drawn in the palette's text colour, so that
        // is the colour to measure.
        const QColor text = range.format.hasProperty(QTextFormat::ForegroundBrush)
                                ? range.format.foreground().color()
                                : palette.color(QPalette::Text);
        QVERIFY2(contrast(text, background) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), background.name()).arg(contrast(text, background))));
        ++checked;
    }
    QCOMPARE(checked, 2); // the current match and the other one
}

void ContentViewTest::escapeInTheFindBarReturnsToTheText()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    shown.window.activateWindow();
    QTRY_VERIFY(shown.window.isActiveWindow());
    shown.state.setText(QStringLiteral("find me"));
    shown.state.setShowSearchBar(true);
    QTRY_COMPARE(QApplication::focusWidget(), shown.searchField());
    QTest::keyClicks(shown.searchField(), QStringLiteral("me"));
    QCOMPARE(shown.state.searchText(), QStringLiteral("me"));

    QTest::keyClick(shown.searchField(), Qt::Key_Escape);
    // Escape does more than hiding the bar through the state, which keeps the search: it clears
    // the search too. Both changes are there at once, while the focus may move only after a
    // recomposition.
    QVERIFY(!shown.state.showSearchBar());
    QCOMPARE(shown.state.searchText(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), shown.textView());
}

void ContentViewTest::previewShowsTheTextAndLeavingItBuildsANewEditor()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    // The no-break space, the line separator and CRLF are not kept as they are by QTextDocument's
    // plain text. If the text were read back from a widget on the way into or out of the preview,
    // the comparisons at the end would fail.
    const QString text = QStringLiteral("# Title\r\n\r\nsome\u00a0text\u2028more");
    shown.state.loadDocument(text, QUrl::fromLocalFile(shown.home.filePath(QStringLiteral("a.md"))));
    QVERIFY(shown.settle());
    // A QPointer turns null when its object is deleted, which shows that entering the preview
    // destroys the editor and does not merely hide it.
    const QPointer<MacEditorView> firstEditor = shown.content->editorView();
    QVERIFY(firstEditor);

    shown.state.setPreviewMode(true);
    shown.state.setShowSearchBar(true);
    QVERIFY(shown.settle());
    QVERIFY(!firstEditor);
    QTextBrowser *preview = shown.content->previewView();
    QVERIFY(preview && preview->isVisible() && preview->isReadOnly());
    // Rendered, not shown as source.
    QCOMPARE(preview->document()->firstBlock().text(), QStringLiteral("Title"));
    QCOMPARE(preview->document()->firstBlock().blockFormat().headingLevel(), 1);
    QTRY_VERIFY(shown.content->searchBar()->isVisible()); // over the preview as well

    shown.state.setPreviewMode(false);
    QVERIFY(shown.settle());
    QVERIFY(!shown.content->previewView());
    QVERIFY(shown.content->editorView());
    // The new editor is filled from the document, which held the text throughout the preview.
    // Filling it is not an edit, so the document stays clean.
    QCOMPARE(shown.textView()->text(), text);
    QCOMPARE(shown.state.text().toString(), text);
    QVERIFY(!shown.state.isDirty());
}

void ContentViewTest::previewShowsSearchMatchesInBold_data()
{
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("bold");

    // Every case of the search, each in its own.
    QTest::newRow("bar shown") << true << QStringLiteral("foo") << QStringList{"Foo", "FOO", "foo"};
    // The document keeps its search text, but the closed bar shows none.
    QTest::newRow("bar closed") << false << QStringLiteral("foo") << QStringList{};
    // Read as a regular expression, "o." would also match the "oo" in "Foo". Taken literally it
    // occurs once in the sample text.
    QTest::newRow("pattern characters are literal") << true << QStringLiteral("o.") << QStringList{"o."};
}

void ContentViewTest::previewShowsSearchMatchesInBold()
{
    QFETCH(bool, barShown);
    QFETCH(QString, search);
    QFETCH(QStringList, bold);
    ShownContent shown;
    QVERIFY(shown.exposed);
    shown.state.setText(QStringLiteral("Foo FOO foo, bar o. ox"));
    shown.state.setSearchText(search);
    shown.state.setShowSearchBar(barShown);
    shown.state.setPreviewMode(true);
    QVERIFY(shown.settle());
    QStringList actual;
    // The sample is a single paragraph, so its first block holds the whole text.
    const QTextBlock block = shown.content->previewView()->document()->firstBlock();
    // A fragment is a run of characters with one format, so each bold word comes out as a separate
    // piece, in text order.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
            actual << it.fragment().text();
    }
    QCOMPARE(actual, bold);
    // The find bar counts in the raw text, where the rewrite added nothing.
    QCOMPARE(ContentView::searchBarInputs(shown.state, shown.state.matches()).matchCount, bold.size());
}

void ContentViewTest::previewResolvesAgainstTheDocumentsFolder()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    shown.state.loadDocument(QStringLiteral("[next](next.md)"),
                             QUrl::fromLocalFile(shown.home.filePath(QStringLiteral("docs/a.md"))));
    shown.state.setPreviewMode(true);
    QVERIFY(shown.settle());
    const MarkdownPreviewView::Inputs inputs = shown.content->previewView()->inputs();
    // The base is the folder that holds the document, not the document's own URL. Neither the
    // folder nor the files need to exist.
    QCOMPARE(inputs.baseURL, std::optional<QUrl>(QUrl::fromLocalFile(shown.home.filePath(QStringLiteral("docs")))));
    const QTextBlock block = shown.content->previewView()->document()->firstBlock();
    // By the rules for relative URLs, a base ending in "docs" without a slash would lose that part
    // when "next.md" is resolved. The expected link shows that the folder is kept.
    QCOMPARE(block.begin().fragment().charFormat().anchorHref(),
             QUrl::fromLocalFile(shown.home.filePath(QStringLiteral("docs/next.md"))).toString());
}

void ContentViewTest::aboutSheetFollowsTheDocument()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    // The second round fails if closing the first sheet leaves a flag or a widget behind that
    // prevents a new one.
    for (int round = 0; round < 2; ++round) {
        shown.state.setShowAbout(true);
        QVERIFY(shown.settle());
        // Held in a QPointer to see the sheet being deleted, which happens some time after the
        // flag is cleared, hence the retry at the end.
        QPointer<AboutView> about = shown.content->aboutView();
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        QCOMPARE(about->windowModality(), Qt::WindowModal);
        QCOMPARE(about->parentWidget(), &shown.window);
        // Escape closes the sheet and clears the flag; the command shows it again.
        QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(!shown.state.showAbout());
        QTRY_VERIFY(!about);
    }
}

void ContentViewTest::exportProgressSheetFollowsTheFetch()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    shown.state.setPrefetchTotal(10);
    shown.state.setPrefetchCompleted(3);
    shown.state.setPrefetchingImages(true);
    QVERIFY(shown.settle());
    QPointer<ExportProgressView> sheet = shown.content->exportProgressView();
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->parentWidget(), &shown.window);
    QCOMPARE(sheet->countLabel()->text(), QStringLiteral("3 of 10"));

    // Escape asks the fetch to stop; the sheet stays until the fetch has stopped.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Cancelling is only a request: the key sets this flag and leaves the prefetching state alone.
    QVERIFY(shown.state.prefetchCancelled);
    // Progress may still arrive after the request. The recomposition it causes must neither close
    // the sheet nor replace it.
    shown.state.setPrefetchCompleted(4);
    QVERIFY(shown.settle());
    QVERIFY(sheet && sheet->isVisible());
    // The end of the fetch is what closes the sheet, whether it finished or was cancelled.
    shown.state.setPrefetchingImages(false);
    QVERIFY(shown.settle());
    QTRY_VERIFY(!sheet);
}

void ContentViewTest::rustFileIsColouredAndConfigChangesReachTheEditor()
{
    ShownContent shown;
    QVERIFY(shown.exposed);
    QCOMPARE(shown.store.ensureConfigFiles().failure, std::nullopt);
    shown.state.loadDocument(QStringLiteral("fn main() {}\n"), QUrl::fromLocalFile(shown.home.filePath(QStringLiteral("main.rs"))));
    QVERIFY(shown.settle());

    const auto rust = shown.store.syntax().languagesByExtension().value(QStringLiteral("rs"));
    QVERIFY(rust);
    QCOMPARE(shown.content->editorView()->coordinator().highlighter->language(), rust);
    // The expected colour is looked up in the loaded language by scope, so changing the shipped
    // colours does not break the test.
    const auto keyword = std::find_if(rust->rules.begin(), rust->rules.end(),
                                      [](const SyntaxRule &rule) { return rule.scope == u"keyword"; });
    QVERIFY(keyword != rust->rules.end());
    // A rule has one colour for light and one for dark, so the expected one depends on the
    // appearance the test happens to run in.
    const bool dark = DisplayFormatLayer::of(shown.textView())->usesDarkColors();
    const QColor expected = (dark ? keyword->color.dark : keyword->color.light).toQColor();
    // Position 0 is the "f" of the keyword "fn". The check retries until the highlighter has
    // coloured it.
    QTRY_COMPARE(foregroundAt(shown.textView(), 0), expected);

    // Saving the configuration elsewhere and reloading reaches the editor.
    const QString configPath = shown.home.filePath(QStringLiteral(".config/ruvo/ruvo-config.json"));
    QByteArray config = test::readFile(configPath);
    // QByteArray::replace() silently does nothing if the text is not found, so a changed default
    // is caught here and not as a puzzling font size below.
    QVERIFY(config.contains("\"fontSize\": 14"));
    config.replace("\"fontSize\": 14", "\"fontSize\": 21");
    QVERIFY(test::writeFile(configPath, config));
    shown.store.reload(ConfigStore::Force::Yes);
    QTRY_COMPARE(shown.textView()->font().pointSizeF(), 21.0);
}

void ContentViewTest::typingMarksTheWindowEditedAndSaveWritesTheFile_data()
{
    // Bytes and not a QString, because the promise concerns the file on disk. A conversion while
    // reading, editing or saving would show up as a difference.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CRLF") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("no-break space") << QByteArray("one\xc2\xa0two\n");
    QTest::newRow("line separator") << QByteArray("one\xe2\x80\xa8two\n");
    QTest::newRow("no final newline") << QByteArray("one\ntwo");
}

// The whole road: a file opened by the application, one keystroke, Save.
void ContentViewTest::typingMarksTheWindowEditedAndSaveWritesTheFile()
{
    QFETCH(QByteArray, bytes);

    test::AppFixture app;
    test::ScopedScriptedDialogs dialogs;
    const QString path = app.home().filePath(QStringLiteral("file.txt"));
    QVERIFY(test::writeFile(path, bytes));
    MainWindowController *controller = app.launch({QUrl::fromLocalFile(path)})->windowControllers().first();
    controller->bringToFront();
    QTRY_VERIFY(qobject_cast<RuvoTextView *>(QApplication::focusWidget()));
    QVERIFY(!controller->window()->isWindowModified());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QTRY_VERIFY(controller->window()->isWindowModified());
    QTest::keyClick(controller->window(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(test::readFile(path), "x" + bytes);
    QTRY_VERIFY(!controller->window()->isWindowModified());
    QVERIFY(dialogs->calls().isEmpty());
}

// Provides main() with a QApplication. The moc include has to follow the class, as a class with
// Q_OBJECT in a source file needs its generated code in the same unit.
QTEST_MAIN(ContentViewTest)
#include "tst_contentview.moc"
