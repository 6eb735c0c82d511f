// Large files shown before they are read whole: the window, its view and its
// find bar while the text grows, and a file that turns out not to be UTF-8.
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "document/AppState.h"
#include "editor/MacEditorView.h"
#include "editor/RuvoTextView.h"
#include "app/MainMenu.h"
#include "views/ContentView.h"

#include "AppFixture.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace ruvo;
using ruvo::test::ScopedScriptedDialogs;

namespace {

// Lines of ASCII and of wider characters (chunks of both widths), every
// seventh with the word searched for; `bytes` at least, whole lines.
QByteArray largeText(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 200);
    for (int line = 0; text.size() < bytes; ++line) {
        text += "line " + QByteArray::number(line) + (line % 7 == 0 ? " quartz" : " slate");
        text += line % 500 < 3 ? " é € 𝄞 naïve\r\n" : " lorem ipsum dolor sit amet, consectetur\n";
    }
    return text;
}

// Where `word` starts in `text`, in order.
QList<qsizetype> occurrences(const QString &text, const QString &word)
{
    QList<qsizetype> found;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.size()))
        found.append(at);
    return found;
}

// A slow reader: each block waits a little, so the test sees many steps.
struct SlowLoad {
    explicit SlowLoad(int milliseconds) { TextLoad::blockPauseMilliseconds = milliseconds; }
    ~SlowLoad() { TextLoad::blockPauseMilliseconds = 0; }
};

} // namespace

class LargeFileOpenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void viewAndSearchFollowAGrowingText();
    void changeOnDiskDuringTheLoadShowsAtItsEnd();
    void fileOpenedOverALoadEndsIt();
    void invalidUtf8FoundLate_data();
    void invalidUtf8FoundLate();

private:
    QUrl writeLarge(const QByteArray &bytes);
    bool waitForLoad(AppState *state);

    test::AppFixture m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void LargeFileOpenTest::init()
{
    m_app.beginTest();
    m_dir = std::make_unique<QTemporaryDir>();
}

void LargeFileOpenTest::cleanup()
{
    m_app.endTest();
    m_dir.reset();
}

QUrl LargeFileOpenTest::writeLarge(const QByteArray &bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("big.txt"));
    if (!test::writeFile(path, bytes))
        return {};
    return QUrl::fromLocalFile(path);
}

// Until the load ends, or the window it went into is gone.
bool LargeFileOpenTest::waitForLoad(AppState *state)
{
    const QPointer<AppState> watched(state);
    return QTest::qWaitFor([watched] { return !watched || !watched->isLoading(); }, 120'000);
}

void LargeFileOpenTest::viewAndSearchFollowAGrowingText()
{
    const QByteArray bytes = largeText(TextLoad::backgroundFileSize + 3 * 1024 * 1024);
    const QString whole = QString::fromUtf8(bytes);
    const QString word = QStringLiteral("quartz");
    const QList<qsizetype> wordAt = occurrences(whole, word);
    const QUrl url = writeLarge(bytes);
    AppDelegate *app = m_app.launch();
    const SlowLoad slow(20);

    app->openFileOrFolder(url);
    QCOMPARE(app->windowControllers().size(), 1);
    MainWindowController *controller = app->windowControllers().first();
    AppState *state = controller->appState();
    QVERIFY(state->isLoading());
    QVERIFY(!state->text().isEmpty());
    QVERIFY(state->text().size() < whole.size());
    QVERIFY(controller->window()->isVisible());
    state->setShowSearchBar(true);
    state->setSearchText(word);
    QCoreApplication::processEvents();
    RuvoTextView *view = controller->contentView()->editorView()->textView();
    auto *status = controller->contentView()->findChild<QLabel *>(QStringLiteral("loadingStatus"));
    QVERIFY(status && status->isVisible());
    QVERIFY(view->isReadOnly());

    QRandomGenerator random(25);
    int steps = 0;
    qsizetype lastSize = 0;
    while (state->isLoading()) {
        const TextStorage text = state->text();
        QVERIFY(text.size() >= lastSize);
        steps += text.size() > lastSize;
        lastSize = text.size();
        // Always a prefix of the file, wherever it is read.
        for (int read = 0; read < 20; ++read) {
            const auto at = qsizetype(random.bounded(quint64(text.size())));
            QCOMPARE(text.mid(at, 40), whole.mid(at, std::min<qsizetype>(40, text.size() - at)));
            const qsizetype line = text.lineAt(at);
            QCOMPARE(text.lineStart(line) <= at, true);
        }
        // The find bar's matches are those of the prefix.
        const QList<MatchRange> matches = state->matches();
        const auto expected = std::upper_bound(wordAt.begin(), wordAt.end(), text.size() - word.size()) - wordAt.begin();
        QCOMPARE(matches.size(), qsizetype(expected));
        if (!matches.isEmpty())
            QCOMPARE(matches.last().start, wordAt[matches.size() - 1]);
        // The view scrolls anywhere in what it has, and nothing typed lands.
        const TextStorage shown = view->textStorage();
        view->scrollToPosition(qsizetype(random.bounded(quint64(shown.size()))));
        QTest::keyClicks(view, QStringLiteral("x"));
        QCOMPARE(view->textStorage().size(), shown.size());
        QVERIFY(!state->isDirty());
        app->mainMenu()->validate();
        QVERIFY(!app->mainMenu()->action(QStringLiteral("Save"))->isEnabled());
        QTest::qWait(15);
    }
    QVERIFY2(steps >= 3, qPrintable(QStringLiteral("the text grew in %1 steps").arg(steps)));

    QCOMPARE(state->text().toString(), whole);
    QVERIFY(state->savedText == state->text());
    QVERIFY(!state->isDirty());
    QCOMPARE(state->matches().size(), wordAt.size());
    QTRY_VERIFY(!status->isVisible());
    QTRY_VERIFY(!view->isReadOnly());
    QTRY_COMPARE(view->textStorage().size(), whole.size());
    view->scrollToPosition(whole.size());
    QVERIFY(view->verticalScrollBar()->value() > 0);
    QTest::keyClicks(view, QStringLiteral("x"));
    QTRY_VERIFY(state->isDirty());
}

void LargeFileOpenTest::changeOnDiskDuringTheLoadShowsAtItsEnd()
{
    const QByteArray bytes = largeText(TextLoad::backgroundFileSize + 1024 * 1024);
    const QUrl url = writeLarge(bytes);
    AppDelegate *app = m_app.launch();
    const SlowLoad slow(4);
    app->openFileOrFolder(url);
    AppState *state = app->windowControllers().first()->appState();
    QVERIFY(state->isLoading());
    // Replaced whole, as an editor saves: the load goes on in the old file.
    QSaveFile replacement(url.toLocalFile());
    QVERIFY(replacement.open(QIODevice::WriteOnly));
    replacement.write("rewritten\n");
    QVERIFY(replacement.commit());
    QVERIFY(waitForLoad(state));
    QCOMPARE(state->text().toString(), QStringLiteral("rewritten\n"));
    QVERIFY(!state->isDirty());
}

// A file put in place of one still being read, as a folder window's sidebar
// does: the load ends, and Save is offered for the new file at once.
void LargeFileOpenTest::fileOpenedOverALoadEndsIt()
{
    const QUrl url = writeLarge(largeText(TextLoad::backgroundFileSize + 1024 * 1024));
    AppDelegate *app = m_app.launch();
    const SlowLoad slow(4);
    app->openFileOrFolder(url);
    AppState *state = app->windowControllers().first()->appState();
    QVERIFY(state->isLoading());
    QTRY_VERIFY(!app->mainMenu()->action(QStringLiteral("Save"))->isEnabled());
    QSignalSpy loading(state, &AppState::loadingChanged);

    const QUrl small = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).dir().filePath(QStringLiteral("small.txt")));
    state->loadDocument(TextStorage(QStringLiteral("small\n")), small);
    QVERIFY(!state->isLoading());
    QCOMPARE(loading.count(), 1);
    QCOMPARE(loading.first().first().toBool(), false);
    QCOMPARE(state->text().toString(), QStringLiteral("small\n"));
    // No menu is opened: the end of the load itself brings Save back.
    QTRY_VERIFY(app->mainMenu()->action(QStringLiteral("Save"))->isEnabled());
}

void LargeFileOpenTest::invalidUtf8FoundLate_data()
{
    QTest::addColumn<double>("badAt"); // as a share of the file
    QTest::addColumn<bool>("intoEmptyWindow");
    QTest::newRow("first half, own window") << 0.3 << false;
    QTest::newRow("second half, own window") << 0.9 << false;
    QTest::newRow("second half, reused empty window") << 0.9 << true;
}

void LargeFileOpenTest::invalidUtf8FoundLate()
{
    QFETCH(double, badAt);
    QFETCH(bool, intoEmptyWindow);
    QByteArray bytes = largeText(TextLoad::backgroundFileSize + 1024 * 1024);
    bytes[qsizetype(badAt * double(bytes.size()))] = '\xff';
    const QUrl url = writeLarge(bytes);
    AppDelegate *app = m_app.launch();
    MainWindowController *first = app->windowControllers().first();
    if (!intoEmptyWindow)
        first->appState()->setText(QStringLiteral("kept"));
    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("OK"));
    const SlowLoad slow(1);

    app->openFileOrFolder(url);
    MainWindowController *loading = app->windowControllers().last();
    QCOMPARE(loading == first, intoEmptyWindow);
    QVERIFY(loading->appState()->isLoading());
    QVERIFY(waitForLoad(loading->appState()));
    QCOMPARE(dialogs->alerts().size(), 1);
    QCOMPARE(dialogs->alerts()[0].message, QStringLiteral("Could not open “big.txt”."));
    QCOMPARE(dialogs->alerts()[0].informativeText,
             QStringLiteral("ruvo reads UTF-8 text files. The file is not valid UTF-8 text."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(app->windowControllers().size(), 1);
    QCOMPARE(app->windowControllers().first(), first);
    AppState *state = first->appState();
    QVERIFY(!state->isLoading());
    if (intoEmptyWindow) {
        QVERIFY(state->isUntitledAndEmpty());
        QCOMPARE(state->windowTitle(), QStringLiteral("untitled"));
        QVERIFY(!state->isDirty());
        QTRY_VERIFY(!first->contentView()->editorView()->textView()->isReadOnly());
    } else {
        QCOMPARE(state->text().toString(), QStringLiteral("kept"));
        QVERIFY(state->isDirty());
    }
}

QTEST_MAIN(LargeFileOpenTest)
#include "tst_largefileopen.moc"
