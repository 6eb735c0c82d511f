// Throughput of findMatches on a 20 MB document, beside a plain byte search
// (memmem over the UTF-8 bytes) of the same text as a floor to compare with.
// Typing recomputes the matches after every keystroke while the find bar is
// shown, so one pass over 20 MB should stay well under a frame or two; on a
// 100 MB text storage, updateMatches after one typed character should cost a
// small part of a frame.

#include "document/SearchMatches.h"
#include "text/TextStorage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

constexpr qsizetype kTargetBytes = 20 * 1000 * 1000;
constexpr int kRuns = 5;

// Deterministic words: mostly common English, "zebra" about once per thousand
// words, and (for the mixed text) a non-ASCII word about once per twenty.
QString makeText(bool withNonAscii, qsizetype targetBytes = kTargetBytes)
{
    const QStringList common = {"the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "with", "was",
                                "on", "be", "at", "by", "this", "had", "not", "are", "but", "from", "or",
                                "have", "an", "they", "which", "one", "you", "were", "her", "all", "she",
                                "there", "would", "their", "we", "him", "been", "has", "when", "who", "will"};
    const QStringList foreign = {QStringLiteral("caf\u00e9"), QStringLiteral("Stra\u00dfe"),
                                 QStringLiteral("strasse"), QStringLiteral("na\u00efve"),
                                 QStringLiteral("\u0395\u03bb\u03bb\u03ac\u03b4\u03b1"),
                                 QStringLiteral("\u041c\u043e\u0441\u043a\u0432\u0430"),
                                 QStringLiteral("\u6771\u4eac"), QStringLiteral("\U0001F642"),
                                 QStringLiteral("re\u0301sume\u0301")};
    QString text;
    text.reserve(targetBytes + 64);
    quint32 state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    qsizetype bytes = 0;
    for (int word = 0; bytes < targetBytes; ++word) {
        QString w;
        if (next() % 1000 == 0)
            w = QStringLiteral("zebra");
        else if (withNonAscii && next() % 20 == 0)
            w = foreign[next() % foreign.size()];
        else
            w = common[next() % common.size()];
        text += w;
        text += (word % 12 == 11) ? u'\n' : u' ';
        bytes += w.toUtf8().size() + 1;
    }
    return text;
}

// CPU time of this thread in milliseconds: the machine is shared, and wall
// time would also count whoever else is running.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Best of a few runs, in milliseconds.
double bestMs(const std::function<void()> &run)
{
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        const double start = threadMs();
        run();
        best = std::min(best, threadMs() - start);
    }
    return best;
}

qsizetype countBytes(const QByteArray &haystack, const QByteArray &needle)
{
    qsizetype count = 0;
    const char *at = haystack.constData();
    const char *end = at + haystack.size();
    while (const void *hit = memmem(at, size_t(end - at), needle.constData(), size_t(needle.size()))) {
        ++count;
        at = static_cast<const char *>(hit) + needle.size();
    }
    return count;
}

void measure(const char *label, const QString &text, const QString &search, const QString &literal)
{
    const QByteArray utf8 = text.toUtf8();
    const QByteArray needle = literal.toUtf8();
    const double megabytes = utf8.size() / 1e6;

    qsizetype found = 0;
    const double searchMs = bestMs([&] { found = ruvo::findMatches(text, search).size(); });
    qsizetype counted = 0;
    const double memmemMs = bestMs([&] { counted = countBytes(utf8, needle); });

    std::printf("%-34s %-10s findMatches %7.1f ms %7.0f MB/s %7lld matches | memmem \"%s\" %6.1f ms %7.0f MB/s %7lld hits\n",
                label, qPrintable(search), searchMs, megabytes / (searchMs / 1e3), static_cast<long long>(found),
                needle.constData(), memmemMs, megabytes / (memmemMs / 1e3), static_cast<long long>(counted));
}

// Full searches of 100 MB, flat and in the storage, then the update after
// typing one character at the start, middle and end.
void measureStorage()
{
    const QString search = QStringLiteral("ZEBRA");
    std::printf("\n100 MB ASCII text, \"%s\"\n", qPrintable(search));
    ruvo::TextStorage storage;
    {
        const QString text = makeText(false, 100 * 1000 * 1000);
        storage = ruvo::TextStorage(text);
        qsizetype found = 0;
        const double flatMs = bestMs([&] { found = ruvo::findMatches(text, search).size(); });
        std::printf("%-44s %8.1f ms %7lld matches\n", "findMatches(QString)", flatMs, static_cast<long long>(found));
    }
    QList<ruvo::MatchRange> matches;
    const double storageMs = bestMs([&] { matches = ruvo::findMatches(storage, search); });
    std::printf("%-44s %8.1f ms %7lld matches\n", "findMatches(TextStorage)", storageMs,
                static_cast<long long>(matches.size()));
    for (const auto &[label, position] : {std::pair{"start", qsizetype(0)}, std::pair{"middle", storage.size() / 2},
                                          std::pair{"end", storage.size()}}) {
        const ruvo::TextStorage after = storage.replaced(position, 0, u"z");
        QList<ruvo::MatchRange> updated;
        const double updateMs = bestMs([&] { updated = ruvo::updateMatches(matches, after, position, 0, 1, search); });
        const QByteArray name = QByteArray("updateMatches, typing at the ") + label;
        std::printf("%-44s %8.3f ms %7lld matches%s\n", name.constData(), updateMs,
                    static_cast<long long>(updated.size()),
                    updated == ruvo::findMatches(after, search) ? "" : " (DIFFERS FROM A FULL SEARCH)");
    }
}

} // namespace

int main()
{
    const QString ascii = makeText(false);
    const QString mixed = makeText(true);
    std::printf("ASCII text: %.1f MB UTF-8, %lld UTF-16 units\n", ascii.toUtf8().size() / 1e6,
                static_cast<long long>(ascii.size()));
    std::printf("mixed text: %.1f MB UTF-8, %lld UTF-16 units\n\n", mixed.toUtf8().size() / 1e6,
                static_cast<long long>(mixed.size()));

    measure("ASCII text, rare word", ascii, QStringLiteral("ZEBRA"), QStringLiteral("zebra"));
    measure("ASCII text, frequent word", ascii, QStringLiteral("The"), QStringLiteral("the"));
    measure("ASCII text, single letter", ascii, QStringLiteral("E"), QStringLiteral("e"));
    measure("mixed text, rare word", mixed, QStringLiteral("ZEBRA"), QStringLiteral("zebra"));
    measure("mixed text, frequent word", mixed, QStringLiteral("The"), QStringLiteral("the"));
    measure("mixed text, non-ASCII word", mixed, QStringLiteral("STRASSE"), QStringLiteral("Stra\u00dfe"));
    measure("mixed text, accented word", mixed, QStringLiteral("R\u00c9SUM\u00c9"), QStringLiteral("re\u0301sume\u0301"));

    // One letter carrying a run of marks of two alternating classes: putting
    // the whole run in canonical order at once takes time quadratic in its length.
    for (const qsizetype marks : {20'000, 80'000, 320'000}) {
        QString run = QStringLiteral("x");
        for (qsizetype i = 0; i < marks; ++i)
            run += QChar(i % 2 ? 0x316 : 0x301);
        run += QStringLiteral(" zebra");
        const QByteArray label = QByteArray::number(marks) + " marks of mixed classes";
        measure(label.constData(), run, QStringLiteral("ZEBRA"), QStringLiteral("zebra"));
    }
    measureStorage();
    return 0;
}
