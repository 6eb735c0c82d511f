// Times the configuration reader and font resolution on this machine's fonts.
// Run from a build directory: ./bench/config/bench_config
#include "config/ConfigParser.h"
#include "config/ConfigTemplate.h"
#include "config/FontResolver.h"
#include "platform/FontCatalog.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

#include <functional>

using namespace ruvo;

namespace {

// Mean time of one call, in microseconds, over enough calls to fill ~200 ms.
double microsecondsPerCall(const std::function<void()> &call)
{
    call(); // warm caches (fontconfig, Qt's font database)
    QElapsedTimer timer;
    timer.start();
    qint64 calls = 0;
    while (timer.elapsed() < 200) {
        call();
        ++calls;
    }
    return double(timer.nsecsElapsed()) / 1000.0 / double(calls);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);

    const QByteArray templateBytes = configTemplate().toUtf8();
    out << "parseConfig(template):              " << microsecondsPerCall([&] { parseConfig(templateBytes); })
        << " us\n";

    const QStringList installed = availableFonts();
    out << "installed PostScript names:         " << installed.size() << "\n";
    out << "availableFonts():                   " << microsecondsPerCall([] { availableFonts(); }) << " us\n";

    const QString lastName = installed.isEmpty() ? QStringLiteral("Nope") : installed.last();
    out << "resolveFont(last installed name):   "
        << microsecondsPerCall([&] { resolveFont({lastName}, 14); }) << " us\n";
    out << "resolveFont(missing, then system):  "
        << microsecondsPerCall([] { resolveFont({QStringLiteral("Nope Sans Regular"), QStringLiteral("system")}, 14); })
        << " us\n";

    RuvoConfig config = defaultConfig();
    config.fontNames = {QStringLiteral("JetBrains Mono Regular"), QStringLiteral("Fira Code"), QStringLiteral("system")};
    out << "fontIssues(two missed names):       " << microsecondsPerCall([&] { fontIssues(config); }) << " us\n";

    // A large collection, as on a machine with many fonts installed.
    QStringList many;
    for (int family = 0; family < 1000; ++family) {
        for (const char *style : {"Regular", "Bold", "Italic", "BoldItalic", "Light"})
            many << QStringLiteral("FamilyNumber%1-%2").arg(family).arg(QLatin1String(style));
    }
    out << "suggestFont over 5000 names:        "
        << microsecondsPerCall([&] { suggestFont(QStringLiteral("Family Number 500 Regular"), many); }) << " us\n";
    return 0;
}
