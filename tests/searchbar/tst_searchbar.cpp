#include "editor/SearchBarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace ruvo;

namespace {

// Where the bar rests: 400 wide, 20 below the top edge of what it floats over.
constexpr int kBarTop = 20;
constexpr int kBarWidth = 400;

// The owner the bar is built for: a document's search state, its match list
// computed on demand, and the window's step actions, with the inputs pushed
// again after every callback as a recomposing view tree would.
struct SearchOwner {
    // Nothing is pushed here, so a test can set searchText or currentMatchIndex first and have
    // open() show them. The callbacks capture this, so an owner has to stay where it was built.
    explicit SearchOwner(QString documentText) : text(std::move(documentText))
    {
        host.resize(600, 300);
        bar = new SearchBarView(
            {[this](const QString &value) {
                 log << QStringLiteral("text:") + value;
                 // The comparison needs the old text, so it comes before the assignment. At index
                 // 2 of "foo", a repeated "foo" keeps index 2, while "fo" goes back to 0.
                 if (value != searchText)
                     currentMatchIndex = 0; // a new search starts at its first match
                 searchText = value;
                 push();
             },
             [this](bool visible) {
                 log << (visible ? QStringLiteral("visible") : QStringLiteral("hidden"));
                 showSearchBar = visible;
                 push();
             },
             [this] { step(+1); }, [this] { step(-1); }},
            &host);
    }

    int matchCount() const
    {
        // A hidden bar has no matches even if text is left. The empty check also keeps the loop
        // below finite: an empty string is found at every position, and adding its size of 0 would
        // never advance.
        if (!showSearchBar || searchText.isEmpty())
            return 0;
        int count = 0;
        // Each search resumes after the whole previous match, so matches do not overlap: "aa" in
        // "aaa" counts once.
        for (qsizetype at = text.indexOf(searchText, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(searchText, at + searchText.size(), Qt::CaseInsensitive))
            ++count;
        return count;
    }

    void push()
    {
        // Stored before the update, because step() works from this number and does not count
        // again.
        shownCount = matchCount();
        // Stays empty without matches. Otherwise the index is clamped for display only: index 5
        // with 3 matches is sent as 2, while currentMatchIndex keeps its 5.
        std::optional<int> current;
        if (shownCount > 0)
            current = std::min(currentMatchIndex, shownCount - 1);
        bar->update({searchText, showSearchBar, shownCount, current});
    }

    // n is the count last shown, so a click steps within the list the user sees.
    void step(int direction)
    {
        const int n = shownCount;
        // Without matches there is nothing to step to, and the remainder below would divide by
        // zero.
        if (n == 0)
            return;
        // The index may lie past the end if the list has shrunk, so it is brought into range
        // before stepping.
        const int current = std::min(n - 1, currentMatchIndex);
        // Wraps at both ends. Adding n - 1 instead of subtracting 1 keeps the sum from going
        // negative: with n = 3, back from 0 gives 2 % 3 = 2, and forward from 2 gives 3 % 3 = 0.
        currentMatchIndex = direction > 0 ? (current + 1) % n : (current + n - 1) % n;
        push();
    }

    // Shows the bar in an active window and waits until it has slid in.
    bool open()
    {
        host.show();
        if (!QTest::qWaitForWindowActive(&host))
            return false;
        showSearchBar = true;
        push();
        return QTest::qWaitFor([this] { return bar->barGeometry().top() == kBarTop; });
    }

    // The three lookups go by object name and return null if the view names its children
    // differently.
    QLineEdit *field() const { return bar->findChild<QLineEdit *>(QStringLiteral("searchField")); }
    QLabel *countLabel() const { return bar->findChild<QLabel *>(QStringLiteral("matchCountLabel")); }
    QAbstractButton *button(const char *name) const
    {
        return bar->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }

    QWidget host;
    // Owned by host as its child widget, so it is not deleted here.
    SearchBarView *bar = nullptr;
    QString text;
    QString searchText;
    bool showSearchBar = false;
    int currentMatchIndex = 0;
    int shownCount = 0;
    QStringList log;
};

enum class Tone { Secondary, Red };

// Hue is a circle with red at 0, so both ends of the range count as red. A grey has hue -1, which
// would pass the first hue test; the saturation limit is what keeps it out.
Tone toneOf(const QColor &color)
{
    const bool reddish = color.hslSaturation() > 150 && (color.hslHue() < 15 || color.hslHue() > 345);
    return reddish ? Tone::Red : Tone::Secondary;
}

} // namespace

// Lets a test table column hold a Tone. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Tone)

class TestSearchBar : public QObject {
    Q_OBJECT

private slots:
    void countLabel_data();
    void countLabel();
    void countColourFollowsPalette();
    void submitKeysStepAndKeepFocus_data();
    void submitKeysStepAndKeepFocus();
    void typingReportsOnlyTheUsersEdits();
    void hugePasteIsCapped();
    void closeClearsTextThenHides_data();
    void closeClearsTextThenHides();
    void pointingHandEndsWithTheBar_data();
    void pointingHandEndsWithTheBar();
    void showingFocusesFieldAndPlacesBar();
    void quickReopenEndsShown();
};

void TestSearchBar::countLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("matchCount");
    QTest::addColumn<int>("currentIndex"); // -1: absent
    QTest::addColumn<QString>("label");    // empty: no label shown
    QTest::addColumn<Tone>("tone");
    QTest::addColumn<bool>("canStep");

    // The tone of this row is not compared, because no label is shown.
    QTest::newRow("empty field") << QString() << 0 << -1 << QString() << Tone::Red << false;
    QTest::newRow("first of three") << "foo" << 3 << 0 << "1 / 3" << Tone::Secondary << true;
    // Indexes count from 0 and the label from 1, so index 11 reads as 12.
    QTest::newRow("last of twelve") << "foo" << 12 << 11 << "12 / 12" << Tone::Secondary << true;
    QTest::newRow("no match") << "zzz" << 0 << -1 << "No results" << Tone::Red << false;
    // The colour follows the count, the wording the current match.
    QTest::newRow("count without current") << "foo" << 2 << -1 << "No results" << Tone::Secondary << true;
}

void TestSearchBar::countLabel()
{
    QFETCH(QString, text);
    QFETCH(int, matchCount);
    QFETCH(int, currentIndex);
    QFETCH(QString, label);
    QFETCH(Tone, tone);
    QFETCH(bool, canStep);

    // The braces matter: with QString() this line would declare a function instead of an object.
    SearchOwner owner(QString{});
    std::optional<int> current;
    if (currentIndex >= 0)
        current = currentIndex;
    owner.bar->update({text, true, matchCount, current});

    QLabel *count = owner.countLabel();
    // The host is never shown here, so isVisible() would be false for every child. isHidden()
    // reads the label's own state instead.
    QCOMPARE(count->isHidden(), label.isEmpty());
    if (!label.isEmpty()) {
        QCOMPARE(count->text(), label);
        QCOMPARE(toneOf(count->palette().color(QPalette::WindowText)), tone);
    }
    QCOMPARE(owner.button("previousMatchButton")->isEnabled(), canStep);
    QCOMPARE(owner.button("nextMatchButton")->isEnabled(), canStep);
    QVERIFY(owner.button("closeButton")->isEnabled());
}

// A switch to a dark theme must not leave the count in a colour meant for a
// light background.
void TestSearchBar::countColourFollowsPalette()
{
    // No update() follows the second palette, so the bar has to recolour the label in response to
    // the palette change alone.
    SearchOwner owner(QString{});
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    owner.host.setPalette(light);
    owner.bar->update({QStringLiteral("foo"), true, 3, 0});
    // Lightness runs from 0 to 255, so 128 separates dark text from light text without fixing an
    // exact colour.
    QVERIFY(owner.countLabel()->palette().color(QPalette::WindowText).lightness() < 128);

    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    owner.host.setPalette(dark);
    QVERIFY(owner.countLabel()->palette().color(QPalette::WindowText).lightness() > 128);
}

void TestSearchBar::submitKeysStepAndKeepFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<QString>("label");

    QTest::newRow("Return steps forward") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 0 << "2 / 3";
    // Back from index 0 of 3 gives (0 + 2) % 3 = 2, shown as 3.
    QTest::newRow("Shift-Return wraps back") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                             << 0 << "3 / 3";
    QTest::newRow("keypad Enter wraps forward") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                                << 2 << "1 / 3";
}

void TestSearchBar::submitKeysStepAndKeepFocus()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, startIndex);
    QFETCH(QString, label);

    // The three spellings count as three matches because the owner ignores case.
    SearchOwner owner(QStringLiteral("foo FOO fOo"));
    owner.searchText = QStringLiteral("foo");
    owner.currentMatchIndex = startIndex;
    QVERIFY(owner.open());
    QTRY_VERIFY(owner.field()->hasFocus());

    QTest::keyClick(owner.field(), Qt::Key(key), modifiers);
    QCOMPARE(owner.countLabel()->text(), label);
    QVERIFY(owner.field()->hasFocus());
    QCOMPARE(owner.field()->text(), QStringLiteral("foo")); // the key typed nothing
    QVERIFY(owner.showSearchBar);
}

void TestSearchBar::typingReportsOnlyTheUsersEdits()
{
    SearchOwner owner(QStringLiteral("abc abd"));
    QVERIFY(owner.open());
    QTRY_VERIFY(owner.field()->hasFocus());

    QTest::keyClicks(owner.field(), QStringLiteral("ab"));
    // Opening the bar with an empty field has logged nothing; there is one entry for each typed
    // character.
    QCOMPARE(owner.log, QStringList({"text:a", "text:ab"}));
    QCOMPARE(owner.countLabel()->text(), QStringLiteral("1 / 2"));

    // A push with the same text (here after a step) leaves the caret alone.
    owner.field()->setCursorPosition(1);
    owner.step(+1);
    QCOMPARE(owner.countLabel()->text(), QStringLiteral("2 / 2"));
    // Setting the field's text again would have moved the caret to the end, position 2.
    QCOMPARE(owner.field()->cursorPosition(), 1);

    // A search string set from elsewhere shows up without being echoed back.
    owner.searchText = QStringLiteral("abd");
    // The index is still 1 from the step, but "abd" occurs once, so push() sends 0 as the current
    // match.
    owner.push();
    QCOMPARE(owner.field()->text(), QStringLiteral("abd"));
    QCOMPARE(owner.log.size(), 2);
}

// A run of 80,000 combining marks, laid out again at every blink of the
// caret, kept a core busy while the field had focus: the field keeps a start
// of it short enough to lay out at once.
void TestSearchBar::hugePasteIsCapped()
{
    SearchOwner owner(QStringLiteral("abc"));
    QVERIFY(owner.open());
    QTRY_VERIFY(owner.field()->hasFocus());

    const QString run = u'a' + QString(80'000, QChar(0x0301));
    QApplication::clipboard()->setText(run);
    QTest::keySequence(owner.field(), QKeySequence::Paste);
    const QString kept = owner.field()->text();
    QVERIFY(!kept.isEmpty());
    QVERIFY2(kept.size() <= 2000, qPrintable(QString::number(kept.size())));
    QVERIFY(run.startsWith(kept));
    // The search is what the field holds, and pushing it back changes nothing.
    QCOMPARE(owner.searchText, kept);
    owner.field()->setCursorPosition(1);
    owner.push();
    QCOMPARE(owner.field()->cursorPosition(), 1);
}

void TestSearchBar::closeClearsTextThenHides_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close button") << false;
}

void TestSearchBar::closeClearsTextThenHides()
{
    QFETCH(bool, byEscape);

    SearchOwner owner(QStringLiteral("foo foo"));
    owner.searchText = QStringLiteral("foo");
    QVERIFY(owner.open());
    QTRY_VERIFY(owner.field()->hasFocus());

    if (byEscape)
        QTest::keyClick(owner.field(), Qt::Key_Escape);
    else
        QTest::mouseClick(owner.button("closeButton"), Qt::LeftButton);

    // The order is part of the check: the text is cleared while the owner still shows the bar, and
    // only then is the bar hidden.
    QCOMPARE(owner.log, QStringList({"text:", "hidden"}));
    QVERIFY(owner.searchText.isEmpty());
    QVERIFY(!owner.showSearchBar);
    QVERIFY(owner.field()->text().isEmpty());
    QVERIFY(owner.countLabel()->isHidden());
    // The owner's state changes at once, but the bar stays unhidden until it has slid out, so this
    // check waits.
    QTRY_VERIFY(owner.bar->isHidden());
}

void TestSearchBar::pointingHandEndsWithTheBar_data()
{
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("close button clicked") << true;
    QTest::newRow("hidden by the owner") << false;
}

void TestSearchBar::pointingHandEndsWithTheBar()
{
    QFETCH(bool, byCloseButton);

    SearchOwner owner(QStringLiteral("foo"));
    QVERIFY(owner.open());
    QAbstractButton *close = owner.button("closeButton");
    // From elsewhere first: a move to where the pointer already is counts as none.
    QTest::mouseMove(&owner.host, QPoint(1, 1));
    QTest::mouseMove(close, close->rect().center());
    QTRY_VERIFY(owner.bar->isCloseHovered());
    QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);

    if (byCloseButton) {
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        // The pointer stays over the button and no further move is sent, so hiding has to end the
        // hover by itself.
        owner.showSearchBar = false;
        owner.push();
    }
    QTRY_VERIFY(owner.bar->isHidden());
    QVERIFY(!owner.bar->isCloseHovered());
    // The attribute is set while a widget has a cursor of its own, so this shows that the hand was
    // removed and not just replaced by another shape.
    QVERIFY(!close->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestSearchBar::showingFocusesFieldAndPlacesBar()
{
    SearchOwner owner(QString{});
    owner.host.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner.host));
    owner.showSearchBar = true;
    owner.push();
    QCoreApplication::processEvents();
    QVERIFY(owner.field()->hasFocus());

    QTRY_COMPARE(owner.bar->barGeometry().top(), kBarTop);
    QCOMPARE(owner.bar->barGeometry().width(), kBarWidth);
    QCOMPARE(owner.bar->barGeometry().center().x(), owner.host.rect().center().x());

    owner.host.resize(800, 300);
    QCOMPARE(owner.bar->barGeometry().center().x(), owner.host.rect().center().x());
    QCOMPARE(owner.bar->barGeometry().top(), kBarTop);
}

// Hiding and showing again within one slide must not let the first slide's
// end hide the bar that is meant to stay.
void TestSearchBar::quickReopenEndsShown()
{
    SearchOwner owner(QString{});
    QVERIFY(owner.open());
    owner.showSearchBar = false;
    owner.push();
    QTest::qWait(SearchBarView::kTransitionMs / 3);
    owner.showSearchBar = true;
    owner.push();

    QTRY_COMPARE(owner.bar->barGeometry().top(), kBarTop);
    QTest::qWait(SearchBarView::kTransitionMs); // past the end of the first slide
    QVERIFY(!owner.bar->isHidden());
    QCOMPARE(owner.bar->barGeometry().top(), kBarTop);
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestSearchBar)
#include "tst_searchbar.moc"
