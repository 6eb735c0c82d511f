#include "document/AppState.h"
#include "platform/FileStamp.h"

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMultiMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

using namespace ruvo;
using ruvo::test::readFile;
using ruvo::test::ScopedScriptedDialogs;
using ruvo::test::writeFile;

namespace {

// Gives a file a distinct modification time, so a rewrite within the same
// clock tick still counts as a change.
void setModified(const QString &path, int secondsFromNow)
{
    // ReadWrite opens the file without truncating what was just written, and setFileTime needs an
    // open file. A failing QVERIFY returns only from this helper: the test is marked as failed,
    // but the calling slot goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // With 5 the date lies five seconds ahead, which differs from the time of the write even where
    // dates are kept in whole seconds.
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(secondsFromNow), QFileDevice::FileModificationTime));
}

// What save_child printed, key by key (alerts may come more than once).
QMultiMap<QString, QString> runSaveChild(const QStringList &arguments, const QString &wrapper = {},
                                         const QStringList &wrapperArguments = {})
{
    QProcess child;
    if (wrapper.isEmpty()) {
        child.start(QStringLiteral(RUVO_SAVE_CHILD), arguments);
    } else {
        // The wrapper has to end by running the arguments it is given, because the child's path
        // and its arguments come after the wrapper's own.
        child.start(wrapper, wrapperArguments + QStringList{QStringLiteral(RUVO_SAVE_CHILD)} + arguments);
    }
    // The result is not checked here. A child that fails to start or stops early leaves keys out
    // of the map; value() then returns an empty string, which fails the callers' comparisons.
    child.waitForFinished(120000);
    QMultiMap<QString, QString> facts;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // Cuts at the first '=', so a value may contain more of them. The progress line "saving"
        // and the empty piece after the last newline have none, give -1 and are skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            facts.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    // Only passes the child's error output on to the test log. The test itself fails later,
    // through the facts that are missing.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qWarning("save_child: %s", child.readAllStandardError().constData());
    // For a key inserted more than once, values() returns the latest first, so several alerts
    // would come back in the reverse of the printed order.
    return facts;
}

} // namespace

class DocumentTest : public QObject {
    Q_OBJECT

private slots:
    void newDocumentIsUntitledAndClean();
    void dirtyFlagFollowsText();
    void searchTextResetsIndexOnlyWhenChanged();
    void matchesAndSteps_data();
    void matchesAndSteps();
    void derivedNames_data();
    void derivedNames();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void openingAFileToCreate_data();
    void openingAFileToCreate();
    void roundTripIsByteExact_data();
    void roundTripIsByteExact();
    void failedSaveKeepsOldFileWhole_data();
    void failedSaveKeepsOldFileWhole();
    void fileOfAnotherOwnerIsWrittenInPlace();
    void killedSaveLeavesOldOrNewWhole_data();
    void killedSaveLeavesOldOrNewWhole();
    void failedSaveOffersTheSavePanel_data();
    void failedSaveOffersTheSavePanel();
    void saveListenerHearsEverySave();
    void confirmSaveChanges_data();
    void confirmSaveChanges();
    void externalChange_data();
    void externalChange();
    void keepMyChangesAsksOncePerVersion();
    void saveAsksAboutAChangeOnDisk_data();
    void saveAsksAboutAChangeOnDisk();
};

void DocumentTest::newDocumentIsUntitledAndClean()
{
    AppState state;
    QVERIFY(state.text().isEmpty());
    QVERIFY(!state.currentFileURL());
    QVERIFY(!state.isDirty());
    QCOMPARE(state.windowTitle(), QStringLiteral("untitled"));
    QVERIFY(!state.isPreviewMode() && !state.showLineNumbers() && !state.showSearchBar() && !state.showAbout());
    QVERIFY(!state.isPrefetchingImages() && !state.prefetchCancelled);
    QCOMPARE(state.prefetchCompleted(), 0);
    QCOMPARE(state.prefetchTotal(), 0);
    QCOMPARE(state.currentMatchIndex(), 0);
    // Needs both an empty text and no file: openingAFileToCreate checks that an empty document
    // with a URL does not count.
    QVERIFY(state.isUntitledAndEmpty());
    QVERIFY(!state.diskStamp && !state.defaultSaveDirectory);
}

void DocumentTest::dirtyFlagFollowsText()
{
    AppState state;
    // The spies have to be attached before the first setText, or the counts below would miss its
    // signals.
    QSignalSpy textSpy(&state, &AppState::textChanged);
    QSignalSpy dirtySpy(&state, &AppState::dirtyChanged);

    // The flag comes from comparing the text with the saved one, not from the fact that an edit
    // took place. Nothing was saved here, so the baseline is empty: "a" makes the document dirty
    // and going back to an empty text makes it clean, two changes in all.
    state.setText(QStringLiteral("a"));
    QVERIFY(state.isDirty());
    state.setText(QString());
    QVERIFY(!state.isDirty());
    QCOMPARE(dirtySpy.count(), 2);

    // The same value still notifies its own subscribers, but the dirty flag is not reassigned.
    state.setText(QString());
    // Three setText calls give three textChanged signals, while dirtyChanged stays at the two real
    // changes.
    QCOMPARE(textSpy.count(), 3);
    QCOMPARE(dirtySpy.count(), 2);
    QVERIFY(state.isUntitledAndEmpty());
}

void DocumentTest::searchTextResetsIndexOnlyWhenChanged()
{
    AppState state;
    state.setSearchText(QStringLiteral("abc"));
    // The index is stored as given, without a check against the matches: the text is still empty
    // here, so there are none, and 2 is kept all the same.
    state.setCurrentMatchIndex(2);
    state.setSearchText(QStringLiteral("abc"));
    QCOMPARE(state.currentMatchIndex(), 2);
    state.setText(QStringLiteral("abc abc abc"));
    QCOMPARE(state.currentMatchIndex(), 2);
    // Only a different search text sends the index back to 0. Setting the same one again, or
    // changing the document's text, left it at 2 above.
    state.setSearchText(QStringLiteral("abd"));
    QCOMPARE(state.currentMatchIndex(), 0);
}

void DocumentTest::matchesAndSteps_data()
{
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<QString>("search");
    // The index set before each step; it may lie beyond the matches, as the rows with 5 and 4
    // show.
    QTest::addColumn<int>("storedIndex");
    // Offsets into the text: three words of three letters, each followed by one space, start at 0,
    // 4 and 8.
    QTest::addColumn<QList<qsizetype>>("starts");
    QTest::addColumn<int>("current"); // -1: none
    QTest::addColumn<int>("afterNext");
    QTest::addColumn<int>("afterPrevious");

    // The text is "foo FOO fOo".
    QTest::newRow("bar hidden: no matches, steps do nothing") << false << "foo" << 1 << QList<qsizetype>{} << -1 << 1 << 1;
    QTest::newRow("case folded") << true << "Foo" << 1 << QList<qsizetype>{0, 4, 8} << 1 << 2 << 0;
    // From index 2 of three matches, next gives (2 + 1) mod 3 = 0 and previous gives 1.
    QTest::newRow("last wraps to first, first to last") << true << "foo" << 2 << QList<qsizetype>{0, 4, 8} << 2 << 0 << 1;
    // A stored 5 is read as 2, the last of three matches, and the steps end where they would from
    // 2: at 0 and at 1.
    QTest::newRow("index beyond the list: the last is current")
        << true << "foo" << 5 << QList<qsizetype>{0, 4, 8} << 2 << 0 << 1;
    // With an empty list there is nothing to clamp or wrap to, so 4 stays 4 in both directions.
    QTest::newRow("no matches: steps leave the index") << true << "bar" << 4 << QList<qsizetype>{} << -1 << 4 << 4;
    QTest::newRow("empty search") << true << "" << 0 << QList<qsizetype>{} << -1 << 0 << 0;
}

void DocumentTest::matchesAndSteps()
{
    QFETCH(bool, barShown);
    QFETCH(QString, search);
    QFETCH(int, storedIndex);
    QFETCH(QList<qsizetype>, starts);
    QFETCH(int, current);
    QFETCH(int, afterNext);
    QFETCH(int, afterPrevious);

    AppState state;
    // The bar has to be shown for matches() to find anything; the first row checks that a hidden
    // bar gives an empty list although "foo" is in the text.
    state.setShowSearchBar(barShown);
    state.setText(QStringLiteral("foo FOO fOo"));
    state.setSearchText(search);
    const QList<MatchRange> matches = state.matches();
    QList<qsizetype> found;
    for (const MatchRange &match : matches)
        found << match.start;
    QCOMPARE(found, starts);

    // Set after setSearchText, which would otherwise put the index back to 0.
    state.setCurrentMatchIndex(storedIndex);
    QCOMPARE(state.currentMatch(matches), current < 0 ? std::nullopt : std::optional<qsizetype>(current));
    QCOMPARE(state.currentMatchIndex(), storedIndex); // reading never corrects the index

    state.selectNextMatch(matches);
    QCOMPARE(state.currentMatchIndex(), afterNext);
    // Back to the same starting point, so that the previous step is measured from storedIndex and
    // not from where the next step ended.
    state.setCurrentMatchIndex(storedIndex);
    state.selectPreviousMatch(matches);
    QCOMPARE(state.currentMatchIndex(), afterPrevious);
}

void DocumentTest::derivedNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("baseName");
    // Empty means that documentDirectory() has no value, not that it holds an empty URL.
    QTest::addColumn<QString>("directory");
    QTest::newRow("untitled") << QString() << "untitled" << QString();
    QTest::newRow("one extension") << "/tmp/notes.md" << "notes" << "/tmp";
    // The name is cut at its last dot, so archive.tar.gz becomes archive.tar and keeps the inner
    // one.
    QTest::newRow("only the last extension goes") << "/tmp/archive.tar.gz" << "archive.tar" << "/tmp";
    QTest::newRow("no extension") << "/tmp/a/Makefile" << "Makefile" << "/tmp/a";
    // The only dot of .bashrc is its first character. Cutting there would leave an empty name for
    // an export, so the name stays whole.
    QTest::newRow("dot file") << "/tmp/a/.bashrc" << ".bashrc" << "/tmp/a";
}

void DocumentTest::derivedNames()
{
    QFETCH(QString, path);
    QFETCH(QString, baseName);
    QFETCH(QString, directory);
    // The paths need not exist: loadDocument gets its text as an argument, and the names are
    // worked out from the URL alone.
    AppState state;
    if (!path.isEmpty())
        state.loadDocument(QStringLiteral("x"), QUrl::fromLocalFile(path));
    QCOMPARE(state.exportBaseName(), baseName);
    QCOMPARE(state.documentDirectory().has_value(), !directory.isEmpty());
    if (!directory.isEmpty())
        QCOMPARE(state.documentDirectory()->toLocalFile(), directory);
}

void DocumentTest::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<bool>("asFolder");
    // Each row breaks UTF-8 in its own way: 0xFF occurs in no valid sequence, 0xC3 opens a
    // two-byte sequence that the end of the file cuts short, 0xC0 0xAF spells "/" in two bytes
    // where one is required, and 0xED 0xA0 0x80 would be the surrogate U+D800.
    QTest::newRow("invalid UTF-8") << QByteArray("ok \xff\xfe not utf-8") << false;
    QTest::newRow("truncated sequence") << QByteArray("caf\xc3") << false;
    QTest::newRow("overlong encoding") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("folder") << QByteArray() << true;
    // A large file is decoded in two halves at once; the fault is in the second.
    QTest::newRow("invalid UTF-8 late in a large file") << QByteArray("line\n").repeated(1 << 20) + "\xff\n" << false;
}

void DocumentTest::unreadableFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asFolder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    // With neither a folder nor bytes the path stays absent, which is the missing-file row. An
    // empty file cannot be expressed this way; roundTripIsByteExact has a row for it, since it
    // opens normally.
    if (asFolder)
        QVERIFY(QDir().mkpath(path));
    else if (!bytes.isEmpty())
        QVERIFY(writeFile(path, bytes));

    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("OK"));
    QVERIFY(!readTextFile(QUrl::fromLocalFile(path)));
    const QList<Alert> alerts = dialogs->alerts();
    // One refusal asks exactly once: the reader shows the alert itself, and its caller only gets
    // an empty optional.
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0].message, QStringLiteral("Could not open “bad.txt”."));
    QVERIFY2(alerts[0].informativeText.startsWith(QStringLiteral("ruvo reads UTF-8 text files. ")),
             qPrintable(alerts[0].informativeText));
    // The prefix is 29 characters long, so a size above 30 means that at least two more follow.
    // The reason differs from row to row, and so only its presence is checked.
    QVERIFY(alerts[0].informativeText.size() > 30); // a reason follows
    QCOMPARE(alerts[0].buttons, QStringList{QStringLiteral("OK")});
}

void DocumentTest::openingAFileToCreate_data()
{
    QTest::addColumn<QString>("name");  // below a temporary folder
    QTest::addColumn<QString>("linkTo"); // non-empty: name is a link to this missing target
    QTest::addColumn<bool>("opens");

#ifndef Q_OS_MACOS
    // An absent file opens as a new document only off macOS, so this row is left out there. The
    // two refusals below run on every platform.
    QTest::newRow("absent file in an existing folder") << "notes.txt" << QString() << true;
#endif
    // Only the file itself may be missing: a save could not create notes.txt in a folder that does
    // not exist.
    QTest::newRow("absent folder") << "missing/notes.txt" << QString() << false;
    // Writing through a dangling link would create its target somewhere else.
    QTest::newRow("dangling link") << "notes.txt" << "gone.txt" << false;
}

// `ruvo notes.txt` on Linux: an empty document named after the file, which
// exists only once saved; a place that cannot hold it keeps the alert.
void DocumentTest::openingAFileToCreate()
{
    QFETCH(QString, name);
    QFETCH(QString, linkTo);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!linkTo.isEmpty())
        QVERIFY(QFile::link(dir.filePath(linkTo), path));
    const QUrl url = QUrl::fromLocalFile(path);

    ScopedScriptedDialogs dialogs;
    if (!opens) {
        dialogs->answerAlert(QStringLiteral("OK"));
        QVERIFY(!openTextFile(url));
        QCOMPARE(dialogs->alerts().size(), 1);
        QCOMPARE(dialogs->alerts()[0].message, QStringLiteral("Could not open “notes.txt”."));
        return;
    }

    const std::optional<OpenedText> opened = openTextFile(url);
    QVERIFY(opened && opened->text.isEmpty() && !opened->rest);
    AppState state;
    state.loadDocument(opened->text, url);
    QCOMPARE(state.windowTitle(), QStringLiteral("notes.txt"));
    QCOMPARE(state.currentFileURL(), url); // so Save writes there without a panel
    QVERIFY(!state.isDirty() && !state.isUntitledAndEmpty());
    QVERIFY(!QFile::exists(path));
    // Coming back to the front finds no file yet and changes nothing.
    state.checkForExternalChange();
    QVERIFY(!state.isDirty());

    state.setText(QStringLiteral("first line"));
    QVERIFY(state.saveToURL(*state.currentFileURL()));
    QCOMPARE(readFile(path), QByteArray("first line"));
    QVERIFY(dialogs->calls().isEmpty());
}

void DocumentTest::roundTripIsByteExact_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Line endings must come back as they were read; turning CRLF or a lone CR into LF would
    // change the bytes.
    QTest::newRow("CRLF") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("lone CR") << QByteArray("one\rtwo");
    QTest::newRow("no final newline") << QByteArray("last line");
    QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbfwith bom\n");
    QTest::newRow("multi-byte") << QByteArray("caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80 \xe4\xb8\xad\n");
    // The length has to be given, because a plain C string would end at the NUL: a, NUL, b, three
    // bytes for U+2028 and c make 7. The literal is split before "c", since c is a hex digit and
    // would be taken into the \xa8 escape.
    QTest::newRow("NUL and U+2028") << QByteArray("a\0b\xe2\x80\xa8" "c", 7);
    QTest::newRow("empty") << QByteArray();
    // Read in two halves at once and joined again.
    QTest::newRow("large, multi-byte and CRLF")
        << QByteArray("\xef\xbb\xbf") + QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80 \xe4\xb8\xad\r\n").repeated(300'000);
    // 5 MiB without a newline, so the two halves cannot meet at a line break.
    QTest::newRow("large, no line break") << QByteArray(5 << 20, 'x');
}

void DocumentTest::roundTripIsByteExact()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.txt"));
    QVERIFY(writeFile(path, bytes));

    const std::optional<TextStorage> text = readTextFile(QUrl::fromLocalFile(path));
    QVERIFY(text);
    // The line index of the joined halves is the one of the text in one piece.
    QCOMPARE(text->lineCount(), TextStorage(text->toString()).lineCount());
    AppState state;
    state.loadDocument(*text, QUrl::fromLocalFile(path));
    QVERIFY(!state.isDirty());
    // Saved under another name, so that the bytes compared below are known to come from the save
    // and not from the file written at the start.
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    QVERIFY(state.saveToURL(QUrl::fromLocalFile(copy)));
    QCOMPARE(readFile(copy), bytes);
    QCOMPARE(state.windowTitle(), QStringLiteral("copy.txt"));
}

void DocumentTest::failedSaveKeepsOldFileWhole_data()
{
    // Names the branch of the test that sets the failure up, and must match it exactly.
    QTest::addColumn<QString>("failure");
    // Compared as a whole, final full stop included.
    QTest::addColumn<QString>("reason"); // the system's, as the alert shows it
    QTest::newRow("file size limit") << "size limit" << "File too large.";
    QTest::newRow("read-only folder") << "read-only folder" << "Permission denied.";
    QTest::newRow("file replaced by a folder") << "folder" << "Is a directory.";
    QTest::newRow("full disk") << "full disk" << "No space left on device.";
}

// Each failure happens part-way through the save, in a process of its own:
// the old file stays whole, nothing is left beside it, and the document stays
// dirty with the system's reason in the alert.
void DocumentTest::failedSaveKeepsOldFileWhole()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // A folder of its own below the temporary one, so that its permissions can be taken away or a
    // small disk mounted on it without touching the rest.
    const QString folder = dir.filePath(QStringLiteral("docs"));
    const QString path = folder + QStringLiteral("/keep.txt");
    // The docs folder does not exist yet, so writeFile has to create it along with the file.
    QVERIFY(writeFile(path, "old contents\n"));
    // The new text of 200,000 bytes is larger than both the 4,096-byte limit and the 64k disk
    // (65,536 bytes), so in those two cases the write runs out part-way. The 13 bytes of old text
    // fit in either.
    QStringList arguments{path, QStringLiteral("old contents\n"), QStringLiteral("200000")};
    QString wrapper;
    QStringList wrapperArguments;

    if (failure == u"size limit") {
        arguments << QStringLiteral("--fsize-limit") << QStringLiteral("4096");
    } else if (failure == u"read-only folder") {
        // Root writes anywhere: the save runs as another user who owns both.
        if (::geteuid() == 0) {
            // QTemporaryDir makes its folder accessible to its owner only, so the other user could
            // not even reach docs without this.
            QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            arguments << QStringLiteral("--uid") << QStringLiteral("65534");
        }
        // Only the folder loses its write permission. The file keeps its own, so what is refused
        // is making a new file beside it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    } else if (failure == u"folder") {
        // The child swaps the file for a folder after loading the document and before saving, so
        // the save meets something other than what was opened.
        arguments << QStringLiteral("--replace-with-folder");
    } else if (failure == u"full disk") {
        // A small disk of its own, in a mount namespace that ends with the child.
        if (QProcess::execute(QStringLiteral("unshare"), {"--mount", "--map-root-user", "true"}) != 0)
            QSKIP("no private mount namespace here (unshare)");
        // The new disk is mounted over docs and hides the file written above, so the child has to
        // write the old text there itself.
        arguments << QStringLiteral("--create");
        wrapper = QStringLiteral("unshare");
        // For sh -c, the first argument after the script is $0 and the rest are $@. Here $0 is the
        // folder to mount on and $@ is the child with its arguments, which runSaveChild appends.
        // The && keeps the save from running on the ordinary disk if the mount fails, and
        // --map-root-user gives the rights to mount without being root outside.
        wrapperArguments = QStringList{"--mount", "--map-root-user", "sh", "-c",
                                       "mount -t tmpfs -o size=64k ruvo-test \"$0\" && exec \"$@\"", folder};
    }

    const QMultiMap<QString, QString> facts = runSaveChild(arguments, wrapper, wrapperArguments);
    QCOMPARE(facts.value(QStringLiteral("saved")), QStringLiteral("0"));
    QCOMPARE(facts.value(QStringLiteral("dirty")), QStringLiteral("1"));
    // Comparing the whole list also checks that there was one alert and no more.
    QCOMPARE(facts.values(QStringLiteral("alert")),
             QStringList{QStringLiteral("Could not save “keep.txt”.|") + reason});
    // The child reports on the disk itself, because the small one goes away with it and this
    // process would see the docs folder underneath.
    QCOMPARE(facts.value(QStringLiteral("disk")), failure == u"folder" ? QStringLiteral("folder") : QStringLiteral("old"));
    // The child lists hidden files as well, so a temporary file left behind would show up here.
    QCOMPARE(facts.value(QStringLiteral("entries")), QStringLiteral("keep.txt"));
    // Without write permission on docs, a user other than root could not delete keep.txt, and
    // QTemporaryDir could not clear the folder away.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Saving a file that belongs to someone else, as a user allowed to write it
// but not to give a new file away: it is written in place, and stays theirs.
void DocumentTest::fileOfAnotherOwnerIsWrittenInPlace()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make a file of another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theirs.txt"));
    QVERIFY(writeFile(path, "old contents\n"));
    const QByteArray name = QFile::encodeName(path);
    // The file belongs to 4321 while the child runs as 65534, and mode 0666 is what lets it write
    // there.
    QCOMPARE(::chown(name.constData(), 4321, 4321), 0);
    QCOMPARE(::chmod(name.constData(), 0666), 0);
    // The folder is open to everyone, so the child could create a new file in it. What it cannot
    // do is give that file to 4321, so renaming one over the old would change the owner.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    struct stat before {};
    QCOMPARE(::stat(name.constData(), &before), 0);

    const QMultiMap<QString, QString> facts = runSaveChild(
        {path, QStringLiteral("old contents\n"), QStringLiteral("5000"), QStringLiteral("--uid"), QStringLiteral("65534")});
    QCOMPARE(facts.value(QStringLiteral("saved")), QStringLiteral("1"));
    QCOMPARE(facts.value(QStringLiteral("disk")), QStringLiteral("new"));
    // The in-place save keeps nothing beside the file once it has succeeded.
    QCOMPARE(facts.value(QStringLiteral("entries")), QStringLiteral("theirs.txt"));
    struct stat after {};
    QCOMPARE(::stat(name.constData(), &after), 0);
    QCOMPARE(after.st_uid, uid_t(4321));
    QCOMPARE(after.st_gid, gid_t(4321));
    // The same inode means the file itself was rewritten. A new file renamed over it would have
    // another number, even with the owner and group restored.
    QCOMPARE(after.st_ino, before.st_ino);
}

void DocumentTest::killedSaveLeavesOldOrNewWhole_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<QString>("during"); // the kill comes once an entry starting so appears
    QTest::newRow("new file renamed over the old") << false << ".big.txt.ruvo-";
    QTest::newRow("written in place beside a hard link") << true << "big.txt.ruvo-backup-";
}

// A save killed at any moment leaves the old or the new text whole, and the
// next save of the file leaves nothing of the killed one behind.
void DocumentTest::killedSaveLeavesOldOrNewWhole()
{
    QFETCH(bool, hardLink);
    QFETCH(QString, during);
#ifdef Q_OS_LINUX
    // What a killed save left running ends up here, to be waited for.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
#endif
    const QByteArray oldText = QByteArray("old contents\n").repeated(100'000);
    const qint64 newLength = 6'000'000;
    QRandomGenerator random(hardLink ? 7 : 11);
    QSet<QString> outcomes;
    for (int round = 0; round < 8; ++round) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        QVERIFY(writeFile(path, oldText));
        if (hardLink)
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("link.txt")).constData()) == 0);

        QProcess child;
        child.start(QStringLiteral(RUVO_SAVE_CHILD), {path, QStringLiteral("-"), QString::number(newLength)});
        QVERIFY(child.waitForReadyRead(60000)); // "saving"
        const QDir folder(dir.path());
        while (child.state() == QProcess::Running
               && !folder.entryList(QDir::Files | QDir::Hidden).join(u',').contains(during)) {
        }
        QThread::usleep(random.bounded(round * 5000 + 1));
        child.kill();
        child.waitForFinished();
#ifdef Q_OS_LINUX
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
#endif

        const QByteArray disk = readFile(path);
        const QString outcome = disk == oldText                   ? QStringLiteral("old")
                              : disk == QByteArray(newLength, 'n') ? QStringLiteral("new")
                                                                   : QStringLiteral("torn");
        QVERIFY2(outcome != u"torn", qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(disk.size())));
        outcomes.insert(outcome);

        const QMultiMap<QString, QString> facts = runSaveChild({path, QStringLiteral("x"), QStringLiteral("10")});
        QCOMPARE(facts.value(QStringLiteral("disk")), QStringLiteral("new"));
        QCOMPARE(facts.value(QStringLiteral("entries")), hardLink ? QStringLiteral("big.txt,link.txt") : QStringLiteral("big.txt"));
    }
    qInfo() << "outcomes:" << outcomes.values();
}

void DocumentTest::failedSaveOffersTheSavePanel_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("titled");
    // Also the expected result of saveToURL: the first attempt fails in each row, so only a
    // confirmed panel can make the save succeed.
    QTest::addColumn<bool>("panelConfirms");
    // The panel opens in the document's folder while it exists; a confirmed
    // panel saves there and the document follows its new file.
    QTest::newRow("file became a folder, saved elsewhere") << "file is folder" << true << true;
    // Cancelling leaves the document exactly as it was, still dirty.
    QTest::newRow("file became a folder, panel cancelled") << "file is folder" << true << false;
    // With its folder gone the panel opens in the home folder.
    QTest::newRow("folder removed, saved elsewhere") << "folder removed" << true << true;
    // An untitled document came from the Save panel already: no second one.
    QTest::newRow("untitled into a removed folder") << "folder removed" << false << false;
}

void DocumentTest::failedSaveOffersTheSavePanel()
{
    QFETCH(QString, failure);
    QFETCH(bool, titled);
    QFETCH(bool, panelConfirms);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("sub"));
    const QString path = folder + QStringLiteral("/doc.txt");
    const QUrl url = QUrl::fromLocalFile(path);
    QVERIFY(writeFile(path, "saved"));
    AppState state;
    // Without this the state has no file, and the URL given to saveToURL below plays the one just
    // chosen in a Save panel.
    if (titled)
        state.loadDocument(QStringLiteral("saved"), url);
    state.setText(QStringLiteral("edited"));
    if (failure == QStringLiteral("file is folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(QDir(folder).removeRecursively());
    }

    ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("OK"));
    const QUrl elsewhere = QUrl::fromLocalFile(dir.filePath(QStringLiteral("rescued.txt")));
    // No panel answer is queued for the untitled row, because no panel may be asked for there.
    if (titled)
        dialogs->answerSavePanel(panelConfirms ? std::optional(elsewhere) : std::nullopt);
    const bool saved = state.saveToURL(url);

    // Shows that the alert was asked and, for a titled document, the panel as well; an answer left
    // over would mean a question never came.
    QVERIFY(dialogs->allAnswersUsed());
    QCOMPARE(dialogs->alerts().first().message, QStringLiteral("Could not save “doc.txt”."));
    QCOMPARE(saved, panelConfirms);
    QCOMPARE(state.text().toString(), QStringLiteral("edited"));
    if (titled) {
        // The panel follows the alert, so it is the last call; get_if gives null if that call was
        // of another kind.
        const auto *panel = std::get_if<test::ScriptedDialogs::SaveCall>(&dialogs->calls().last());
        QVERIFY(panel);
        QCOMPARE(panel->panel.nameFieldValue, QStringLiteral("doc.txt"));
        QCOMPARE(panel->panel.directory,
                 QUrl::fromLocalFile(failure == QStringLiteral("folder removed") ? QDir::homePath() : folder));
    }
    if (panelConfirms) {
        QVERIFY(!state.isDirty());
        // The document has moved to the file chosen in the panel, so a later save goes there and
        // not to the path that failed.
        QCOMPARE(state.currentFileURL(), std::optional(elsewhere));
        QCOMPARE(readFile(elsewhere.toLocalFile()), QByteArray("edited"));
    } else {
        QVERIFY(state.isDirty());
        QCOMPARE(state.currentFileURL(), titled ? std::optional(url) : std::nullopt);
        // A failed save must not move the baseline, or the document would count as clean although
        // nothing was written.
        QCOMPARE(state.savedText.toString(), titled ? QStringLiteral("saved") : QString());
    }
}

void DocumentTest::saveListenerHearsEverySave()
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("heard.txt")));
    AppState state;
    state.setText(QStringLiteral("text"));
    QStringList heard;
    // The listener and the slot below both run inside saveToURL, so the list is complete when it
    // returns.
    state.saveListener = [&heard](const QUrl &saved) { heard << QStringLiteral("listener ") + saved.fileName(); };
    connect(&state, &AppState::didSave, this, [&heard](const QUrl &saved) {
        heard << QStringLiteral("didSave ") + saved.fileName();
    });
    QVERIFY(state.saveToURL(url));
    // The order matters as well: the listener is called before didSave is emitted.
    QCOMPARE(heard, (QStringList{"listener heard.txt", "didSave heard.txt"}));
}

void DocumentTest::confirmSaveChanges_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QString>("answer");      // empty: no alert expected
    QTest::addColumn<bool>("panelConfirms");  // for an untitled Save
    // True means that the caller may go on, for instance to close the document. Don’t Save
    // proceeds and leaves the document dirty; Cancel, or a cancelled panel, stops.
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<bool>("dirtyAfter");
    QTest::newRow("clean asks nothing") << true << false << "" << false << true << false;
    QTest::newRow("Don’t Save") << true << true << "Don’t Save" << false << true << true;
    QTest::newRow("Cancel") << true << true << "Cancel" << false << false << true;
    QTest::newRow("Save titled") << true << true << "Save" << false << true << false;
    QTest::newRow("Save untitled, panel cancelled") << false << true << "Save" << false << false << true;
    QTest::newRow("Save untitled, panel confirmed") << false << true << "Save" << true << true << false;
}

void DocumentTest::confirmSaveChanges()
{
    QFETCH(bool, titled);
    QFETCH(bool, dirty);
    QFETCH(QString, answer);
    QFETCH(bool, panelConfirms);
    QFETCH(bool, proceed);
    QFETCH(bool, dirtyAfter);

    QTemporaryDir dir;
    const QUrl file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.txt")));
    AppState state;
    state.defaultSaveDirectory = QUrl::fromLocalFile(dir.path());
    if (titled) {
        QVERIFY(writeFile(file.toLocalFile(), "saved"));
        state.loadDocument(QStringLiteral("saved"), file);
    }
    if (dirty)
        state.setText(QStringLiteral("edited"));

    ScopedScriptedDialogs dialogs;
    if (!answer.isEmpty())
        dialogs->answerAlert(answer);
    // A titled document is saved to its own file without a panel, so an answer is queued only for
    // an untitled one.
    if (!titled && answer == QStringLiteral("Save"))
        dialogs->answerSavePanel(panelConfirms ? std::optional<QUrl>(file) : std::nullopt);

    QCOMPARE(state.confirmSaveChanges(), proceed);
    QCOMPARE(state.isDirty(), dirtyAfter);
    QVERIFY(dialogs->allAnswersUsed());
    if (!answer.isEmpty()) {
        const Alert alert = dialogs->alerts().first();
        QCOMPARE(alert.message, QStringLiteral("Do you want to save the changes you made to “%1”?")
                                    .arg(titled ? QStringLiteral("doc.txt") : QStringLiteral("untitled")));
        QCOMPARE(alert.informativeText, QStringLiteral("Your changes will be lost if you don’t save them."));
        QCOMPARE(alert.buttons, (QStringList{"Save", "Don’t Save", "Cancel"}));
    }
    if (!titled && answer == QStringLiteral("Save")) {
        const auto *panel = std::get_if<test::ScriptedDialogs::SaveCall>(&dialogs->calls().last());
        QVERIFY(panel);
        QCOMPARE(panel->panel.nameFieldValue, QStringLiteral("untitled"));
        // An untitled document has no folder of its own, so the panel opens in the default one set
        // above.
        QCOMPARE(panel->panel.directory, state.defaultSaveDirectory);
    }
    if (answer == QStringLiteral("Save") && proceed)
        QCOMPARE(readFile(file.toLocalFile()), QByteArray("edited"));
}

void DocumentTest::externalChange_data()
{
    QTest::addColumn<bool>("dirty");        // the user typed "mine" before the change
    QTest::addColumn<QByteArray>("disk");   // what the other program writes; empty: delete the file
    // How: "" moves the date on; "cp -p" rewrites the file in place and
    // "rsync -t" puts a new file in its place, both setting the old date back.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("answer");    // empty: no alert expected
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("dirtyAfter");
    QTest::newRow("clean file reloads silently") << false << QByteArray("theirs") << "" << "" << "theirs" << false;
    // Only the date moved. The content still equals the saved text, so nothing is reloaded or
    // asked, even for a document with changes in the next row.
    QTest::newRow("touched, same content") << false << QByteArray("saved") << "" << "" << "saved" << false;
    QTest::newRow("touched while dirty") << true << QByteArray("saved") << "" << "" << "mine" << true;
    QTest::newRow("deleted") << true << QByteArray() << "" << "" << "mine" << true;
    QTest::newRow("invalid UTF-8 is ignored") << false << QByteArray("\xff\xff") << "" << "" << "saved" << false;
    // The disk now holds just what the user typed, so there is no conflict: that text becomes the
    // saved one and the document is clean.
    QTest::newRow("same text as typed becomes clean") << true << QByteArray("mine") << "" << "" << "mine" << false;
    QTest::newRow("dirty, Reload") << true << QByteArray("theirs") << "" << "Reload" << "theirs" << false;
    QTest::newRow("dirty, Keep My Changes") << true << QByteArray("theirs") << "" << "Keep My Changes" << "mine" << true;
    // Same size and the old date: only the inode's identity and change time tell.
    QTest::newRow("cp -p over a clean file") << false << QByteArray("SAVED") << "cp -p" << "" << "SAVED" << false;
    // "SAVED" and "saved" are both five bytes long, so neither size nor date gives the change
    // away. Here the inode number differs, as a new file took the old one's place.
    QTest::newRow("rsync -t over a clean file") << false << QByteArray("SAVED") << "rsync -t" << "" << "SAVED" << false;
    QTest::newRow("cp -p over a dirty file")
        << true << QByteArray("SAVED") << "cp -p" << "Keep My Changes" << "mine" << true;
}

void DocumentTest::externalChange()
{
    QFETCH(bool, dirty);
    QFETCH(QByteArray, disk);
    QFETCH(QString, writer);
    QFETCH(QString, answer);
    QFETCH(QString, textAfter);
    QFETCH(bool, dirtyAfter);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    QVERIFY(writeFile(path, "saved"));
    AppState state;
    // Loaded before the other program writes, so that the change comes after the version the
    // document knows.
    state.loadDocument(QStringLiteral("saved"), QUrl::fromLocalFile(path));
    if (dirty)
        state.setText(QStringLiteral("mine"));

    if (disk.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else if (writer.isEmpty()) {
        QVERIFY(writeFile(path, disk));
        // Only the plain writer gets a new date; the other two must keep the old one, or their
        // rows would test nothing special.
        setModified(path, 5);
    } else {
        // The last argument chooses between rewriting the file in place (true, for "cp -p") and
        // putting a new file in its place (false, for "rsync -t").
        QVERIFY(test::rewriteKeepingDateAndSize(path, disk, writer == u"cp -p"));
    }
    // Taken after the change and before the check, for the comparison at the end; a deleted file
    // gives no stamp.
    const std::optional<FileStamp> newStamp = FileStamp::of(QUrl::fromLocalFile(path));

    ScopedScriptedDialogs dialogs;
    if (!answer.isEmpty())
        dialogs->answerAlert(answer);
    state.checkForExternalChange();
    // Counting the alerts also catches a question in the rows that should stay silent.
    QCOMPARE(dialogs->alerts().size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty()) {
        const Alert alert = dialogs->alerts().first();
        QCOMPARE(alert.message, QStringLiteral("“shared.txt” was changed by another app."));
        QCOMPARE(alert.informativeText,
                 QStringLiteral("Reloading it discards the unsaved changes you made in ruvo. If you keep your "
                                "changes, saving overwrites the other app’s version."));
        QCOMPARE(alert.buttons, (QStringList{"Reload", "Keep My Changes"}));
    }
    QCOMPARE(state.text().toString(), textAfter);
    QCOMPARE(state.isDirty(), dirtyAfter);
    if (newStamp) // every version seen counts as noticed, even one that could not be read
        QCOMPARE(state.diskStamp, newStamp);
}

void DocumentTest::keepMyChangesAsksOncePerVersion()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    QVERIFY(writeFile(path, "saved"));
    AppState state;
    state.loadDocument(QStringLiteral("saved"), QUrl::fromLocalFile(path));
    state.setText(QStringLiteral("mine"));
    QVERIFY(writeFile(path, "theirs"));
    setModified(path, 5);

    ScopedScriptedDialogs dialogs;
    // Return keeps the changes: typing on into the question loses nothing.
    dialogs->pressReturnOnAlert();
    // The first check asks and records the version on disk as noticed, which is what keeps the
    // second one quiet.
    state.checkForExternalChange();
    state.checkForExternalChange(); // nothing changed on disk since: no second question
    QCOMPARE(dialogs->alerts().size(), 1);
    QCOMPARE(dialogs->alerts()[0].buttons, (QStringList{"Reload", "Keep My Changes"}));
    QCOMPARE(state.text().toString(), QStringLiteral("mine"));

    // The next save writes the user's version over the other program's.
    QVERIFY(state.saveToURL(QUrl::fromLocalFile(path)));
    QCOMPARE(readFile(path), QByteArray("mine"));
    QVERIFY(!state.isDirty());
}

void DocumentTest::saveAsksAboutAChangeOnDisk_data()
{
    QTest::addColumn<QByteArray>("disk");  // what another program writes while ruvo stays in front; empty: delete
    QTest::addColumn<QString>("writer");   // as in externalChange
    QTest::addColumn<QString>("answer");   // empty: no question expected
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("Keep My Changes overwrites") << QByteArray("theirs") << "" << "Keep My Changes" << true
                                                << QByteArray("mine") << "mine";
    QTest::newRow("Reload keeps their version") << QByteArray("theirs") << "" << "Reload" << false
                                                << QByteArray("theirs") << "theirs";
    QTest::newRow("same size and old date") << QByteArray("SAVED") << "cp -p" << "Reload" << false
                                            << QByteArray("SAVED") << "SAVED";
    QTest::newRow("touched, same content") << QByteArray("saved") << "" << "" << true << QByteArray("mine") << "mine";
    QTest::newRow("deleted") << QByteArray() << "" << "" << true << QByteArray("mine") << "mine";
}

// A change on disk made while ruvo stayed in front is not overwritten unasked.
void DocumentTest::saveAsksAboutAChangeOnDisk()
{
    QFETCH(QByteArray, disk);
    QFETCH(QString, writer);
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QString, textAfter);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    const QUrl url = QUrl::fromLocalFile(path);
    QVERIFY(writeFile(path, "saved"));
    AppState state;
    state.loadDocument(QStringLiteral("saved"), url);
    state.setText(QStringLiteral("mine"));
    if (disk.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else if (writer.isEmpty()) {
        QVERIFY(writeFile(path, disk));
        setModified(path, 5);
    } else {
        QVERIFY(test::rewriteKeepingDateAndSize(path, disk, true));
    }

    ScopedScriptedDialogs dialogs;
    if (!answer.isEmpty())
        dialogs->answerAlert(answer);
    QCOMPARE(state.saveToURL(url), saved);
    QCOMPARE(dialogs->alerts().size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QCOMPARE(dialogs->alerts()[0].message, QStringLiteral("“shared.txt” was changed by another app."));
    QCOMPARE(readFile(path), fileAfter);
    QCOMPARE(state.text().toString(), textAfter);
    QVERIFY(!state.isDirty());
    // The version on disk now is the one known: the next save asks nothing.
    state.setText(QStringLiteral("later"));
    QVERIFY(state.saveToURL(url));
    QCOMPARE(dialogs->alerts().size(), answer.isEmpty() ? 0 : 1);
}

// Runs the tests under a QCoreApplication: no display is needed, since the dialogs are scripted.
QTEST_GUILESS_MAIN(DocumentTest)
#include "tst_document.moc"
