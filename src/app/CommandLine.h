#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// What the words after `ruvo` ask for. Read before anything else starts, so
// that `--help` needs no display and a wrong option reaches no running ruvo.
struct CommandLine {
    enum class Action {
        Open,    // open `paths` (none: an empty window)
        Help,    // print usageText() and exit 0
        Version, // print versionText() and exit 0
        Invalid, // `badOption` is not ours: say so and exit 2
    };

    Action action = Action::Open;
    QStringList paths;
    QString badOption;
};

// GNU style: options may stand anywhere before "--", after which every word
// is a file or folder; a lone "-" is a file name. The first option decides.
// Qt's own options (-platform, -style …) are not taken: they would swallow
// file names, and the environment variables do the same work.
CommandLine parseCommandLine(const QStringList &arguments);

QString usageText();
QString versionText();

} // namespace ruvo
