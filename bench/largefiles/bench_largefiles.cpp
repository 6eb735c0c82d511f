// Opens large files the way File ▸ Open does and times what the user waits
// for, from the input event to the text view's next painted frame: the open,
// keystrokes at the start, middle and end, page and document moves, and the
// same keystrokes while the find bar shows a search with many matches.
// Each file runs in a process of its own, so its peak memory is its own.
// Run: bench_largefiles FILE...   (generate.py writes the files; every 20th
// line of its text files holds the word searched for here)
// The text view is found as a scroll area (the focus widget, or the one in
// the editor) and driven by key and mouse events only, so any text view that
// is a scroll area can be measured.
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "config/ConfigStore.h"
#include "document/AppState.h"
#include "editor/MacEditorView.h"
#include "platform/UserFolders.h"
#include "syntax/SyntaxHighlighter.h"
#include "views/ContentView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ruvo;

namespace {

const QString kSearch = QStringLiteral("quartz");
constexpr int kKeysPerPlace = 100;
constexpr qint64 kGiveUpNs = 60'000'000'000;

QWidget *editorViewport(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    auto *area = widget ? qobject_cast<QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
    if (!area || area->viewport() != widget)
        return nullptr;
    for (QWidget *up = area->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<MacEditorView *>(up))
            return widget;
    return nullptr;
}

// Notes when the editor's text is painted.
class PaintClock : public QObject {
public:
    PaintClock() { m_clock.start(); }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    int count() const { return m_count; }
    qint64 last() const { return m_last; }
    // Sets `into` to the time of the next frame.
    void timeNextFrame(qint64 &into) { m_waiting.push_back(&into); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && editorViewport(watched)) {
            ++m_count;
            m_last = now();
            for (qint64 *waiting : m_waiting)
                *waiting = m_last;
            m_waiting.clear();
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    std::vector<qint64 *> m_waiting;
    int m_count = 0;
    qint64 m_last = 0;
};

struct Frame {
    double first = -1;   // ms to the first frame painted after the event
    double settled = -1; // ms to the last one before nothing more is painted
};

// Runs `action`, then the event loop until the editor has painted and then
// painted nothing more for `quietMs`.
Frame frameAfter(PaintClock &clock, const std::function<void()> &action, int quietMs = 30)
{
    const int before = clock.count();
    const qint64 start = clock.now();
    action();
    while (clock.count() == before) {
        QCoreApplication::processEvents();
        if (clock.now() - start > kGiveUpNs)
            return {};
    }
    Frame frame;
    frame.first = (clock.last() - start) / 1e6;
    while (clock.now() - clock.last() < quietMs * 1'000'000LL) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    frame.settled = (clock.last() - start) / 1e6;
    return frame;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * values.size()))];
}

qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return -1;
}

struct Session {
    PaintClock &clock;
    QAbstractScrollArea *view;
    QWidget *window;

    QWidget *keyTarget() const
    {
        QWidget *focus = window->focusWidget();
        return focus && (focus == view || view->isAncestorOf(focus)) ? focus : view;
    }

    void printKeys(const char *place, const char *search, int key, Qt::KeyboardModifiers modifiers = {},
                   int keys = kKeysPerPlace)
    {
        std::vector<double> first, settled;
        for (int i = 0; i < keys; ++i) {
            // Two letters and a Backspace: the text grows slowly and each key changes it.
            const int typed = key ? key : (i % 3 == 2 ? Qt::Key_Backspace : Qt::Key_A + i % 26);
            const Frame frame = frameAfter(clock, [&] { QTest::keyClick(keyTarget(), Qt::Key(typed), modifiers); });
            if (frame.first < 0) {
                std::printf("%-9s %-7s no frame within %lld s\n", place, search, kGiveUpNs / 1'000'000'000);
                return;
            }
            first.push_back(frame.first);
            settled.push_back(frame.settled);
        }
        std::printf("%-9s %-7s %8.2f %8.2f %8.2f %8.2f\n", place, search, percentile(first, 0.5),
                    percentile(first, 0.99), percentile(settled, 0.5), percentile(settled, 0.99));
    }

    double move(int key, Qt::KeyboardModifiers modifiers)
    {
        return frameAfter(clock, [&] { QTest::keyClick(keyTarget(), Qt::Key(key), modifiers); }).settled;
    }

    // A click in the middle of the visible text after dragging the scroll bar
    // half-way: the caret lands in the middle of the document.
    double clickInMiddle()
    {
        QScrollBar *bar = view->verticalScrollBar();
        frameAfter(clock, [&] { bar->setValue(bar->maximum() / 2); });
        return frameAfter(clock, [&] {
                   QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
               }).settled;
    }

    void typeAtThreePlaces(const char *search)
    {
        move(Qt::Key_Home, Qt::ControlModifier);
        printKeys("start", search, 0);
        clickInMiddle();
        printKeys("middle", search, 0);
        move(Qt::Key_End, Qt::ControlModifier);
        printKeys("end", search, 0);
    }
};

int measureFile(const QString &path)
{
    // Line by line, in step with the parent's output, even into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A private configuration: the figures must not depend on the user's.
    QTemporaryDir home;
    for (const char *variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(variable, home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_largefiles";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ruvo"));
    QApplication::setOrganizationName(QStringLiteral("ruvo"));
    keepSettingsInStateHome();
    // A blinking caret would paint between the frames measured.
    QApplication::setCursorFlashTime(0);

    // The shipped configuration, so that code is coloured as it is once the
    // configuration has been opened.
    ConfigStore::shared().ensureConfigFiles();

    PaintClock clock;
    app.installEventFilter(&clock);
    AppDelegate delegate;
    // An untitled window first, as at launch; the file then opens into it.
    frameAfter(clock, [&] { delegate.applicationDidFinishLaunching(); }, 100);

    // The frames that first show colours: the text's start, then the whole.
    qint64 firstScreenColoured = -1;
    qint64 wholeColoured = -1;
    SyntaxHighlighter *highlighter = nullptr;
    if (MainWindowController *untitled = delegate.targetController())
        highlighter = untitled->window()->findChild<SyntaxHighlighter *>();
    if (highlighter) {
        QObject::connect(highlighter, &SyntaxHighlighter::firstScreenApplied, highlighter,
                         [&] { clock.timeNextFrame(firstScreenColoured); });
        QObject::connect(highlighter, &SyntaxHighlighter::tokensApplied, highlighter, [&](qint64, int tokens) {
            if (tokens > 0 && wholeColoured < 0)
                clock.timeNextFrame(wholeColoured);
        });
    }

    const qint64 rssBefore = statusKiB("VmRSS:");
    const qint64 openStart = clock.now();
    // A large file shows its first screen while the rest is read: when the
    // whole text is in is timed apart.
    qint64 loadedAt = -1;
    const Frame open = frameAfter(clock, [&] {
        delegate.openFileOrFolder(QUrl::fromLocalFile(path));
        MainWindowController *opened = delegate.targetController();
        if (!opened || !opened->appState()->isLoading()) {
            loadedAt = clock.now();
            return;
        }
        QObject::connect(opened->appState(), &AppState::loadingChanged, opened, [&](bool loading) {
            if (!loading && loadedAt < 0)
                loadedAt = clock.now();
        });
    }, 200);
    MainWindowController *controller = delegate.targetController();
    if (open.first < 0 || !controller || !controller->contentView()->editorView()) {
        std::printf("%s: no editor painted\n", qPrintable(path));
        return 1;
    }
    AppState *state = controller->appState();
    // The keys below wait for the whole text, as a user who types would.
    while (state->isLoading() && clock.now() - openStart < kGiveUpNs) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    const double loaded = (loadedAt - openStart) / 1e6;
    const qint64 rssOpen = statusKiB("VmRSS:");
    QWidget *window = controller->window();
    auto *view = qobject_cast<QAbstractScrollArea *>(window->focusWidget());
    if (!view)
        view = controller->contentView()->editorView()->findChild<QAbstractScrollArea *>();
    const auto sizeAtOpen = state->text().size();

    std::printf("\n%s: %.1f MB, window %dx%d\n", qPrintable(QFileInfo(path).fileName()),
                QFileInfo(path).size() / 1e6, window->width(), window->height());
    std::printf("open → first frame %.1f ms, settled %.1f ms, whole text %.1f ms; memory %.1f MiB before, %.1f MiB after\n",
                open.first, open.settled, loaded, rssBefore / 1024.0, rssOpen / 1024.0);
    if (highlighter && highlighter->language()) {
        while (wholeColoured < 0 && clock.now() - openStart < kGiveUpNs) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        const auto since = [&](qint64 at) { return at < 0 ? -1.0 : (at - openStart) / 1e6; };
        std::printf("colours (%s): first screen %.1f ms, whole text %.1f ms after the open\n",
                    qPrintable(highlighter->language()->name), since(firstScreenColoured), since(wholeColoured));
    }

    Session session{clock, view, window};
    if (highlighter && highlighter->language()) {
        // A key far from the start: the frames with the colours of the lines
        // in view and of the whole text, from the start of the rescan it
        // asked for (after the typing pause).
        session.move(Qt::Key_End, Qt::ControlModifier);
        qint64 scanAt = -1, viewColoured = -1, editColoured = -1;
        const QMetaObject::Connection connections[] = {
            QObject::connect(highlighter, &SyntaxHighlighter::scanStarted, highlighter,
                             [&] { scanAt = clock.now(); }),
            QObject::connect(highlighter, &SyntaxHighlighter::firstScreenApplied, highlighter,
                             [&] { clock.timeNextFrame(viewColoured); }),
            QObject::connect(highlighter, &SyntaxHighlighter::tokensApplied, highlighter,
                             [&] { clock.timeNextFrame(editColoured); }),
        };
        const qint64 keyAt = clock.now();
        QTest::keyClick(session.keyTarget(), Qt::Key_A);
        while (editColoured < 0 && clock.now() - keyAt < kGiveUpNs) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
        const auto since = [&](qint64 at) { return at < 0 || scanAt < 0 ? -1.0 : (at - scanAt) / 1e6; };
        std::printf("colours after a key at the end: lines in view %.1f ms, whole text %.1f ms after the rescan "
                    "starts\n",
                    since(viewColoured), since(editColoured));
        QTest::keyClick(session.keyTarget(), Qt::Key_Backspace);
    }
    // "done": the last frame the key caused (matches and colours repainted).
    std::printf("%-9s %-7s %8s %8s %8s %8s   (ms from the key to the frame)\n", "key at", "search", "p50",
                "p99", "done p50", "done p99");
    session.typeAtThreePlaces("none");
    session.move(Qt::Key_Home, Qt::ControlModifier);
    session.printKeys("PageDown", "none", Qt::Key_PageDown, {}, 30);
    const double toEnd = session.move(Qt::Key_End, Qt::ControlModifier);
    const double toStart = session.move(Qt::Key_Home, Qt::ControlModifier);

    const Frame search = frameAfter(clock, [&] {
        state->setShowSearchBar(true);
        state->setSearchText(kSearch);
    }, 100);
    const qsizetype matchCount = state->matches().size();
    // The find bar slides in for a quarter of a second; its frames are not
    // the keys' to pay for.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 500) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    // Back to the text, as a click there does.
    session.clickInMiddle();
    session.typeAtThreePlaces("on");

    const qsizetype typed = 3 * (kKeysPerPlace - 2 * (kKeysPerPlace / 3));
    const bool intact = state->text().size() == sizeAtOpen + 2 * typed;
    std::printf("Ctrl+End %.1f ms, Ctrl+Home %.1f ms; search \"%s\" → frame %.1f ms (first %.1f), %lld matches\n",
                toEnd, toStart, qPrintable(kSearch), search.settled, search.first, qlonglong(matchCount));
    // Saved elsewhere, so the measured file stays as generated.
    QTemporaryDir saveFolder(QFileInfo(path).absolutePath() + QStringLiteral("/ruvo-save-XXXXXX"));
    QElapsedTimer saving;
    saving.start();
    const bool saved = saveFolder.isValid()
        && state->saveToURL(QUrl::fromLocalFile(saveFolder.filePath(QFileInfo(path).fileName())), window);
    const double saveMs = saving.nsecsElapsed() / 1e6;
    std::printf("save %s\n", saved ? qPrintable(QStringLiteral("%1 ms").arg(saveMs, 0, 'f', 1)) : "FAILED");
    std::printf("peak memory %.1f MiB%s\n", statusKiB("VmHWM:") / 1024.0,
                intact ? "" : "; TEXT LENGTH WRONG: keystrokes were lost");
    // Whatever is left unsaved: close without the question.
    const QList<MainWindowController *> controllers = delegate.windowControllers();
    for (MainWindowController *each : controllers)
        each->closeWithoutAsking();
    return intact && saved ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--one") == 0)
        return measureFile(QString::fromLocal8Bit(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::fflush(stdout);
        const int code = QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                           {QStringLiteral("--one"), QString::fromLocal8Bit(argv[i])});
        status = std::max(status, code == 0 ? 0 : 1);
    }
    return status;
}
