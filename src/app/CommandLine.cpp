#include "app/CommandLine.h"

#include "platform/BuildInfo.h"

namespace ruvo {

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString &word : arguments) {
        if (optionsEnded || !word.startsWith(u'-') || word == QLatin1String("-")) {
            line.paths.append(word);
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            return {CommandLine::Action::Help, {}, {}};
        } else if (word == QLatin1String("--version")) {
            return {CommandLine::Action::Version, {}, {}};
        } else {
            return {CommandLine::Action::Invalid, {}, word};
        }
    }
    return line;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: ruvo [OPTION]... [--] [FILE | FOLDER]...\n"
        "Edit UTF-8 text files, each in a window of its own; a folder opens in a\n"
        "window with its tree in a sidebar. With nothing named, an empty window opens.\n"
        "When ruvo is running already, the files open in the running ruvo.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and build number and exit\n"
        "  --             end of options: every later word is a file or folder\n"
        "\n"
        "Settings: ~/.config/ruvo/ruvo-config.json (see ruvo(1)).\n");
}

QString versionText()
{
    return QStringLiteral("ruvo %1 (%2)\n").arg(QLatin1String(build::version), QLatin1String(build::buildNumber));
}

} // namespace ruvo
