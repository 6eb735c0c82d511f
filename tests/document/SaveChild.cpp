// Saves a document in a process of its own, under conditions a test cannot
// put on itself: a file size limit, another user, a small disk, a kill in the
// middle. Prints what happened, one fact a line, for tst_document to check.
//
//   save_child FILE OLD-TEXT NEW-LENGTH [--create] [--fsize-limit BYTES]
//              [--uid UID] [--replace-with-folder]
//
// OLD-TEXT "-" takes the old text from FILE (too long for an argument).
// --create writes FILE with OLD-TEXT first (on a disk the test cannot see).
#include "document/AppState.h"

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace ruvo;

namespace {

const char *option(int argc, char **argv, const char *name)
{
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return i + 1 < argc ? argv[i + 1] : "";
    }
    return nullptr;
}

void print(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE OLD-TEXT NEW-LENGTH [options]\n", argv[0]);
        return 2;
    }
    // Both before any thread starts.
    if (const char *limit = option(argc, argv, "--fsize-limit")) {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const rlimit small{rlim_t(std::atoll(limit)), rlim_t(std::atoll(limit))};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            return 3;
    }
    if (const char *uid = option(argc, argv, "--uid")) {
        const auto id = uid_t(std::atol(uid));
        if (setgroups(0, nullptr) != 0 || setgid(gid_t(id)) != 0 || setuid(id) != 0)
            return 3;
    }

    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString oldText = std::strcmp(argv[2], "-") == 0 ? QString::fromUtf8(test::readFile(path))
                                                           : QString::fromUtf8(argv[2]);
    const QString newText(std::atoll(argv[3]), u'n');
    const QUrl url = QUrl::fromLocalFile(path);
    if (option(argc, argv, "--create") && !test::writeFile(path, oldText.toUtf8()))
        return 3;

    test::ScopedScriptedDialogs dialogs;
    dialogs->answerAlert(QStringLiteral("OK"));
    dialogs->answerSavePanel(std::nullopt); // offered after a failed save
    AppState state;
    state.loadDocument(oldText, url);
    state.setText(newText);
    if (option(argc, argv, "--replace-with-folder") && !(QFile::remove(path) && QDir().mkdir(path)))
        return 3;

    std::printf("saving\n");
    std::fflush(stdout);
    const bool saved = state.saveToURL(url);
    print("saved", QString::number(saved));
    print("dirty", QString::number(state.isDirty()));
    for (const Alert &alert : dialogs->alerts())
        print("alert", alert.message + u'|' + alert.informativeText);
    const QFileInfo file(path);
    const QByteArray disk = test::readFile(path);
    print("disk", file.isDir()                ? QStringLiteral("folder")
                  : disk == oldText.toUtf8() ? QStringLiteral("old")
                  : disk == newText.toUtf8() ? QStringLiteral("new")
                                             : QStringLiteral("other"));
    print("entries", QDir(file.absolutePath())
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
                         .join(u','));
    return 0;
}
