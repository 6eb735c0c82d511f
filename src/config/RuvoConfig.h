#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ruvo {

// The settings read from ruvo-config.json. A plain value: equal when every
// field is equal, lists element by element.
struct RuvoConfig {
    QStringList fontNames{QStringLiteral("system")};
    double fontSize = 14.0;
    int tabWidth = 4;
    bool tabInsertsSpaces = false;
    bool autoIndent = false;
    // As written in the file; a relative path is resolved against configDirectory().
    // Absent means highlighting is off.
    std::optional<QString> syntaxPath;
    QStringList sidebarExclude{
        QStringLiteral(".git"),        QStringLiteral(".hg"),          QStringLiteral(".svn"),
        QStringLiteral(".DS_Store"),   QStringLiteral("node_modules"), QStringLiteral(".build"),
        QStringLiteral(".swiftpm"),    QStringLiteral("DerivedData"),  QStringLiteral("xcuserdata"),
        QStringLiteral("__pycache__"), QStringLiteral("*.pyc"),        QStringLiteral(".venv"),
        QStringLiteral(".idea")};

    friend bool operator==(const RuvoConfig &, const RuvoConfig &) = default;
};

// Every setting at its default: what applies before, or without, a file.
RuvoConfig defaultConfig();

// How messages name the configuration file: the bare label, never its path.
inline constexpr QLatin1StringView configFileLabel{"ruvo-config.json"};

// ruvo in the XDG configuration folder ($XDG_CONFIG_HOME, default ~/.config);
// on macOS always ~/.config/ruvo.
QString configDirectory();
// ruvo-config.json inside configDirectory().
QUrl configURL();

} // namespace ruvo
