// Opening a generated 100 MB ASCII file (read, decoded and indexed as the
// editor does), loading the same bytes from memory into the text storage, and
// beside that decoding them into one QString and scanning that for line
// starts, with the peak memory and page faults each adds; then the cost of an
// edit at the start, middle and end, and of writing the text back.

#include "document/AppState.h"
#include "text/TextStorage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype kTargetBytes = 100 * 1000 * 1000;

QByteArray makeBytes()
{
    static const char *const words[] = {"the", "of", "and", "to", "in", "is", "that", "for", "it", "as",
                                        "with", "was", "on", "be", "at", "by", "this", "had", "not", "are"};
    QByteArray bytes;
    // The loop can overshoot the target by at most 4 bytes, a four-letter word and its separator
    // added at one byte short, so the buffer never has to grow.
    bytes.reserve(kTargetBytes + 64);
    // The fixed seed makes every run of the program produce the same bytes. The unsigned
    // arithmetic wraps at 32 bits, which the generator relies on.
    quint32 state = 12345;
    for (int word = 0; bytes.size() < kTargetBytes; ++word) {
        state = state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short periods, so they are shifted out
        // before the modulo.
        bytes += words[(state >> 8) % 20];
        // Every twelfth word ends a line.
        bytes += (word % 12 == 11) ? '\n' : ' ';
    }
    return bytes;
}

double wallMs()
{
    timespec now{};
    // The monotonic clock does not jump when the system time is set.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Peak resident memory in MiB since the last reset.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Writing 5 lowers the recorded peak to the memory resident now. If the file cannot be opened, the
// old peak stays, and a step shows only what it adds beyond that.
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Both kinds of fault, counted for the whole process since it started, so only differences
    // between two calls mean anything.
    return usage.ru_minflt + usage.ru_majflt;
}

// Times one step, with the memory and page faults it adds.
struct Measure {
    double basePeak;
    long baseFaults;
    double start;

    Measure()
    {
        // The peak is reset before it is read, which makes the base the memory in use now. The
        // clock starts last, so that this bookkeeping is not timed.
        resetPeak();
        basePeak = peakMiB();
        baseFaults = pageFaults();
        start = wallMs();
    }

    void report(const char *label, double megabytes) const
    {
        // Read before anything else, so that parsing /proc and printing stay out of the time.
        const double ms = wallMs() - start;
        std::printf("%-36s %8.1f ms %7.0f MB/s  peak +%5.0f MiB %7ld faults\n", label, ms, megabytes / (ms / 1e3),
                    peakMiB() - basePeak, pageFaults() - baseFaults);
    }
};

} // namespace

int main()
{
    const QByteArray bytes = makeBytes();
    const double megabytes = bytes.size() / 1e6;
    std::printf("%.1f MB of ASCII text\n\n", megabytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 1;
    // Closing flushes buffered bytes, so the reads below see the whole file.
    file.close();
    qsizetype lines = 0;
    for (int run = 0; run < 3; ++run) {
        // Declared before the result, which is freed at the end of each pass, so a new measurement
        // never starts with the previous storage still alive.
        const Measure measure;
        const std::optional<ruvo::TextStorage> storage = ruvo::readTextFile(QUrl::fromLocalFile(path));
        measure.report("readTextFile", megabytes);
        // A failed read leaves -1, which no real line count equals, so the comparisons below
        // report it.
        lines = storage ? storage->lineCount() : -1;
    }
    for (int run = 0; run < 2; ++run) {
        const Measure measure;
        const std::optional<ruvo::TextStorage> storage = ruvo::TextStorage::fromUtf8(bytes);
        measure.report("TextStorage::fromUtf8", megabytes);
        if (!storage || storage->lineCount() != lines)
            std::printf("line counts differ\n");
    }
    for (int run = 0; run < 2; ++run) {
        const Measure measure;
        const QString text = QString::fromUtf8(bytes);
        // The first line starts at 0 without a line feed before it, so the size is the number of
        // line feeds plus one: "a\nb\n" gives 0, 2 and 4, three lines.
        std::vector<qsizetype> starts{0};
        const QChar *units = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (units[i] == u'\n')
                starts.push_back(i + 1);
        }
        measure.report("QString::fromUtf8 + scan for LF", megabytes);
        if (qsizetype(starts.size()) != lines)
            std::printf("line counts differ: %zu against %lld\n", starts.size(), static_cast<long long>(lines));
    }

    const ruvo::TextStorage storage = *ruvo::TextStorage::fromUtf8(bytes);
    std::printf("\n%lld lines in %lld chunks\n", static_cast<long long>(storage.lineCount()),
                static_cast<long long>(storage.chunkCount()));
    for (const auto &[label, position] : {std::pair{"start", qsizetype(0)}, std::pair{"middle", storage.size() / 2},
                                          std::pair{"end", storage.size()}}) {
        constexpr int kEdits = 1000;
        const double start = wallMs();
        // Each position starts again from the unedited text. `replaced` returns a new storage, so
        // `storage` itself stays as loaded, which the comparison after toUtf8 depends on.
        ruvo::TextStorage edited = storage;
        for (int i = 0; i < kEdits; ++i)
            edited = edited.replaced(position, 0, u"x");
        // Milliseconds times 1e3 are microseconds, shared among the edits: 5 ms for 1000 edits
        // prints as 5.0 us.
        std::printf("typing one character at the %-6s %8.1f us per edit\n", label, (wallMs() - start) * 1e3 / kEdits);
    }
    const double start = wallMs();
    const QByteArray written = storage.toUtf8();
    std::printf("toUtf8                                 %8.1f ms %s\n", wallMs() - start,
                written == bytes ? "(same bytes)" : "(BYTES DIFFER)");
    return 0;
}
