#pragma once

#include "config/RuvoConfig.h"
#include "platform/FileStamp.h"
#include "platform/Json5.h"
#include "syntax/LanguageFile.h"
#include "syntax/SyntaxDefinition.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ruvo {

// The one owner of the configuration and the highlighting in effect. It reads
// ruvo-config.json, the syntax file it names and the language files beside
// that, publishes the results to every window, watches those files through
// their stamps and reports every problem of one reload in a single alert.
// A broken file never discards what is good elsewhere.
class ConfigStore : public QObject {
    Q_OBJECT

public:
    // Whether a reload shows its alert again when the issues are the ones
    // already reported: a save from the editor does, re-activation does not.
    enum class Force { No, Yes };

    // What ensureConfigFiles gives: the configuration file, or the file
    // system's reason why something could not be created.
    struct EnsureResult {
        QUrl configURL;
        std::optional<QString> failure;
    };

    // The process-wide store, created on first use. Tests construct their own.
    static ConfigStore &shared();
    explicit ConfigStore(QObject *parent = nullptr);

    const RuvoConfig &config() const { return m_config; }
    const SyntaxDefinition &syntax() const { return m_syntax; }
    const std::optional<QUrl> &syntaxURL() const { return m_syntaxURL; }
    bool hasLoaded() const { return m_hasLoaded; }
    const QStringList &lastReportedIssues() const { return m_lastReportedIssues; }

    // Reads everything, publishes, records the stamps and reports.
    void reload(Force force);
    // Reloads (not forced) when a watched file changed; otherwise only takes stamps.
    void reloadIfChanged();
    // After any document was written: reloads (forced) when it is one of ours.
    void noteSaved(const QUrl &url);
    // Creates the configuration folder and whatever default file is missing,
    // never overwriting anything, and reloads when something was created.
    EnsureResult ensureConfigFiles();

    // The syntax files kept in the application's resources.
    static QStringList resourceSyntaxFiles();

signals:
    // Sent on assignment: config only when it differs, syntax on every
    // reload that gets as far as deciding the highlighting.
    void configChanged(const RuvoConfig &config);
    void syntaxChanged(const SyntaxDefinition &syntax);
    // After either of the two; observers may coalesce these into one recompose.
    void changed();

private:
    using StampMap = QMap<QString, FileStamp>;

    void setConfig(const RuvoConfig &config);
    void setSyntax(const SyntaxDefinition &syntax);
    // Defaults, no highlighting and nothing watched but the configuration file.
    void publishDefaults();
    // The syntax file named by a configuration that could be read.
    void loadSyntax(const RuvoConfig &config, QStringList &issues);
    QList<LanguageFile> loadLanguageFiles(const QUrl &folder, QStringList &issues);
    void report(const QStringList &issues, Force force);

    RuvoConfig m_config;
    SyntaxDefinition m_syntax;
    std::optional<QUrl> m_syntaxURL;
    std::optional<FileStamp> m_configStamp;
    std::optional<FileStamp> m_syntaxStamp;
    StampMap m_languageStamps;
    // Keyed by canonical path: a broken language file keeps what it last held.
    QHash<QString, Json5Value> m_lastGoodLanguageSpecs;
    bool m_hasLoaded = false;
    QStringList m_lastReportedIssues;
};

} // namespace ruvo
