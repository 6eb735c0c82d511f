// Parses a generated configuration-like JSON5 document (about 1 MB: comments,
// unquoted and quoted keys, strings with escapes, numbers, nested lists) and
// prints the time per parse. Usage: bench_json5 [megabytes] [rounds]
#include "platform/Json5.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QString languageBlock(int n)
{
    // The markers are filled lowest number first, one arg() call apiece, with %1 replaced in all
    // its places at once. Block 9 gets tabWidth 2, scale 1.125, enabled true and limit 0x901b.
    QString block = QStringLiteral(
        "  // Language %1: keywords, strings and comments.\n"
        "  lang%1: {\n"
        "    extensions: ['l%1', \"x%1\", 'h%1',],\n"
        "    tabWidth: %2, scale: %3, enabled: %4, limit: 0x%5,\n"
        "    rules: [\n")
                        .arg(n)
                        .arg(n % 8 + 1)
                        .arg(n * 0.125)
                        .arg(n % 2 ? QStringLiteral("true") : QStringLiteral("false"))
                        .arg(n * 4099, 0, 16);
    for (int r = 0; r < 8; ++r) {
        block += QStringLiteral("      { \"pattern\": \"\\\\b(if|else|while|for|return)\\\\b\\u00e9\", "
                                "color: 'keyword%1', group: %2 }, /* rule %2 */\n")
                     .arg(r)
                     .arg(r);
    }
    block += QStringLiteral("    ],\n  },\n");
    return block;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double megabytes = args.size() > 1 ? args[1].toDouble() : 1.0;
    const int rounds = args.size() > 2 ? args[2].toInt() : 20;

    QString text = QStringLiteral("{\n");
    // Size here is in UTF-16 units, 1,048,576 to a megabyte, and the last block may run past it.
    // The block number is part of the key, so no key repeats in the outer object.
    for (int n = 0; text.size() < megabytes * 1024 * 1024; ++n)
        text += languageBlock(n);
    text += QStringLiteral("}\n");

    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ruvo::Json5Result result = ruvo::parseJson5(text);
        // Read before the result goes out of scope, so freeing the parsed value is not timed.
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (!result.value) {
            QTextStream(stderr) << result.error.description() << '\n';
            return 1;
        }
    }
    // Once sorted, the front is the best time, and index 10 of the default 20 rounds, the upper of
    // the middle two, serves as the median.
    std::sort(times.begin(), times.end());
    QTextStream(stdout) << "JSON5 parse of " << text.size() << " UTF-16 units: median " << times[times.size() / 2]
                        << " ms, best " << times.front() << " ms over " << rounds << " rounds\n";
    return 0;
}
