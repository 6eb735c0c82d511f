/*
 * Keeps the configuration and syntax definition in force and tells listeners when they are
 * published anew. A reload reads the configuration file, then the syntax file it names, then the
 * language files in the "syntax" folder beside that file, and gathers the problems into a single
 * alert. File stamps remembered from the last load let reloadIfChanged() skip needless work, while
 * noteSaved() reloads at once for a file that matters. Broken files fall back to what last worked,
 * where there is such a thing, so a bad save does not wipe a running setup.
 */
#include "config/ConfigStore.h"

#include "config/ConfigParser.h"
#include "config/ConfigTemplate.h"
#include "config/FontResolver.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/FileURL.h"
#include "platform/MessageText.h"
#include "platform/TextFile.h"
#include "syntax/BundledResources.h"
#include "syntax/SyntaxDefinitionParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <variant>

namespace ruvo {

namespace {

// Limits the length of the alert: with 15 issues, 12 are shown, followed by "… and 3 more."
constexpr qsizetype kIssuesShown = 12;

QString describeLoadError(const ConfigError &error, const QString &)
{
    // The description is used as a whole sentence, so the label is ignored; the parameter is there
    // so both overloads can be called alike.
    return error.description;
}

QString describeLoadError(const Json5Error &error, const QString &label)
{
    return QStringLiteral("%1 could not be read: %2").arg(label, error.description());
}

// A file that could not be read, with the reason every file error gives.
QString describeReadFailure(const FileReadResult &file, const QString &label)
{
    return QStringLiteral("%1 could not be read: %2").arg(label, file.error);
}

// Reads a file and hands its bytes to a parser whose result holds either
// Parsed, a Json5Error or a ConfigError. On any failure the one issue that
// says why is appended and nothing is returned.
template <typename Parsed, typename Parse>
std::optional<Parsed> readAndParse(const QUrl &url, const QString &label, QStringList &issues, Parse parse)
{
    const FileReadResult file = readFileBytes(url);
    if (!file.ok) {
        issues << describeReadFailure(file, label);
        return std::nullopt;
    }
    auto result = parse(file.bytes);
    if (auto *parsed = std::get_if<Parsed>(&result))
        return std::move(*parsed);
    // Parsed was ruled out above, so what is not a ConfigError must be a Json5Error; a further
    // alternative in the result type would make std::get throw.
    if (const auto *error = std::get_if<ConfigError>(&result))
        issues << describeLoadError(*error, label);
    else
        issues << describeLoadError(std::get<Json5Error>(result), label);
    return std::nullopt;
}

// A language file may hold any JSON5 value; judging it is the syntax
// parser's job. Without a value, the one issue that says why.
std::variant<Json5Value, QString> readLanguageSpec(const QUrl &url, const QString &fileName)
{
    const FileReadResult file = readFileBytes(url);
    if (!file.ok)
        return describeReadFailure(file, fileName);
    Json5Result parsed = parseJson5Utf8(file.bytes);
    if (!parsed.value)
        return describeLoadError(parsed.error, fileName);
    return std::move(*parsed.value);
}

QString canonicalPath(const QUrl &url)
{
    return normalizedFileURL(url).toLocalFile();
}

QUrl syntaxFileURL(const QString &syntaxPath)
{
    QString path = syntaxPath;
    // "~/a.json" keeps its slash through mid(1) and lands in the home folder. A plain "a.json" is
    // taken relative to the configuration folder, and so is "~name/a.json", as only the user's own
    // "~" is expanded.
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    if (!path.startsWith(u'/'))
        path = configDirectory() + u'/' + path;
    return QUrl::fromLocalFile(path);
}

QUrl syntaxFolderOf(const QUrl &syntaxFile)
{
    // For /x/syntax.json this is /x/syntax: language files are looked for beside the syntax file,
    // wherever that is.
    return QUrl::fromLocalFile(QFileInfo(syntaxFile.toLocalFile()).absolutePath() + QStringLiteral("/syntax"));
}

QList<QUrl> languageFileURLs(const QUrl &folder)
{
    return filesWithExtension(folder, QStringLiteral("syntax"));
}

QMap<QString, FileStamp> languageFileStamps(const QUrl &folder)
{
    // Keyed by file name, so comparing two maps reveals added, removed and rewritten files alike.
    QMap<QString, FileStamp> stamps;
    for (const QUrl &url : languageFileURLs(folder)) {
        // The file may vanish between listing and stamping; then it is simply not there.
        if (const std::optional<FileStamp> stamp = FileStamp::of(url))
            stamps.insert(lastPathComponent(url), *stamp);
    }
    return stamps;
}

} // namespace

ConfigStore &ConfigStore::shared()
{
    // Lives as long as the process: every window holds on to it.
    static ConfigStore *store = new ConfigStore;
    return *store;
}

ConfigStore::ConfigStore(QObject *parent)
    : QObject(parent)
{
    registerBundledResources();
}

void ConfigStore::setConfig(const RuvoConfig &config)
{
    // An equal configuration emits nothing. setSyntax() has no such check and emits on every call,
    // even for the same definition.
    if (config == m_config)
        return;
    // Stored before the signals, so a listener that asks the store already gets the new value.
    m_config = config;
    emit configChanged(m_config);
    emit changed();
}

void ConfigStore::setSyntax(const SyntaxDefinition &syntax)
{
    m_syntax = syntax;
    emit syntaxChanged(m_syntax);
    emit changed();
}

void ConfigStore::publishDefaults()
{
    // With no syntax file in use, reloadIfChanged() must have none left to watch.
    m_syntaxURL.reset();
    m_syntaxStamp.reset();
    m_languageStamps.clear();
    setConfig(defaultConfig());
    setSyntax(SyntaxDefinition());
}

// A missing configuration file gives the defaults, even after a good load. An unreadable one gives
// them only on the first load; later the current state stays.
void ConfigStore::reload(Force force)
{
    QStringList issues;
    const QUrl configFile = configURL();
    // Taken before reading, so a file that fails is not read again until it changes.
    m_configStamp = FileStamp::of(configFile);
    if (!m_configStamp) {
        publishDefaults();
    } else if (std::optional<ParsedConfig> parsed =
                   readAndParse<ParsedConfig>(configFile, configFileLabel, issues, parseConfig)) {
        issues << parsed->issues << fontIssues(parsed->config);
        // loadSyntax() reads m_hasLoaded to learn whether an earlier definition exists, so the
        // flag is raised only after this call.
        loadSyntax(parsed->config, issues);
    } else if (!m_hasLoaded) {
        publishDefaults();
    }
    // A configuration that fails after a good load leaves everything as it was.
    m_hasLoaded = true;
    report(issues, force);
}

void ConfigStore::loadSyntax(const RuvoConfig &config, QStringList &issues)
{
    if (!config.syntaxPath) {
        m_syntaxURL.reset();
        m_syntaxStamp.reset();
        m_languageStamps.clear();
        setConfig(config);
        setSyntax(SyntaxDefinition());
        return;
    }

    const QUrl location = syntaxFileURL(*config.syntaxPath);
    const QString label = shortened(lastPathComponent(location)); // the path may be any length
    const QUrl folder = syntaxFolderOf(location);
    // Stamps are taken before the contents are read. If a file is rewritten in between, its stamp
    // differs at the next check and it is read again.
    const std::optional<FileStamp> stamp = FileStamp::of(location);
    StampMap languageStamps = languageFileStamps(folder);
    // Must be worked out before m_syntaxURL is overwritten below.
    const bool sameFileAsBefore = m_syntaxURL && canonicalPath(*m_syntaxURL) == canonicalPath(location);

    // Stays empty, so nothing is highlighted, if the file is missing or if a newly chosen file
    // cannot be read. Only a file that was already in use falls back to the previous definition.
    SyntaxDefinition definition;
    if (!stamp) {
        issues << QStringLiteral("ruvo-config.json: the syntax file %1 was not found; nothing is highlighted.")
                      .arg(quoted(*config.syntaxPath));
    } else if (std::optional<ParsedSyntaxDefinition> parsed = readAndParse<ParsedSyntaxDefinition>(
                   location, label, issues, [&](const QByteArray &bytes) {
                       // Language files are loaded only once the syntax file's bytes are in hand,
                       // and their issues land in the list ahead of the definition's own.
                       return parseSyntaxDefinition(bytes, label, loadLanguageFiles(folder, issues));
                   })) {
        issues << parsed->issues;
        definition = parsed->definition;
    } else if (m_hasLoaded && sameFileAsBefore) {
        // A broken save of the same file keeps the colours it gave before.
        definition = m_syntax;
    }

    // Recorded after failures too, so a missing file that appears or a broken one that is mended
    // counts as a change.
    m_syntaxURL = location;
    m_syntaxStamp = stamp;
    m_languageStamps = std::move(languageStamps);
    // Listeners to configChanged still see the old syntax; the new one follows with the next call.
    setConfig(config);
    setSyntax(definition);
}

QList<LanguageFile> ConfigStore::loadLanguageFiles(const QUrl &folder, QStringList &issues)
{
    const QString folderName = lastPathComponent(folder);
    // Collects the good contents for the next load, while m_lastGoodLanguageSpecs still holds
    // those of the previous one.
    QHash<QString, Json5Value> specs;
    QList<LanguageFile> files;
    for (const QUrl &url : languageFileURLs(folder)) {
        const QString name = lastPathComponent(url);
        // For syntax/c.syntax the name is "c" and the label used in issues is "syntax/c.syntax".
        LanguageFile file{deletingPathExtension(name), folderName + u'/' + name, {}};
        const QString key = canonicalPath(url);
        auto spec = readLanguageSpec(url, file.fileName);
        if (auto *value = std::get_if<Json5Value>(&spec)) {
            file.spec = std::move(*value);
        } else {
            issues << std::get<QString>(spec);
            const auto lastGood = m_lastGoodLanguageSpecs.constFind(key);
            // A file that has never been readable is left out; the others still load.
            if (lastGood == m_lastGoodLanguageSpecs.cend())
                continue;
            file.spec = *lastGood;
        }
        // A fallback is stored again as well, so the last good content survives several broken
        // saves in a row.
        specs.insert(key, file.spec);
        files << file;
    }
    // Files that are gone lose their last good content with them.
    m_lastGoodLanguageSpecs = std::move(specs);
    return files;
}

void ConfigStore::report(const QStringList &issues, Force force)
{
    if (issues.isEmpty()) {
        // Forgetting the old issues lets the same problem be reported anew if it returns after a
        // clean load.
        m_lastReportedIssues.clear();
        return;
    }
    // Keeps repeated automatic checks from showing the same alert; a forced reload shows it
    // regardless.
    if (force == Force::No && issues == m_lastReportedIssues)
        return;

    QString text = issues.first(std::min(kIssuesShown, issues.size())).join(QStringLiteral("\n\n"));
    if (issues.size() > kIssuesShown)
        text += QStringLiteral("\n\n… and %1 more.").arg(issues.size() - kIssuesShown);
    const Alert alert{
        QStringLiteral("There is a problem with ruvo’s configuration."),
        text + QStringLiteral("\n\nEverything else in the configuration is in effect."),
        {QStringLiteral("OK")},
        AlertStyle::Warning,
    };
    // After the current event: a reload may run inside a save or a launch.
    QTimer::singleShot(0, this, [alert] { Dialogs::current().runAlert(alert, nullptr); });
    // Set when the alert is queued, not when it is dismissed, so an unforced reload in the
    // meantime does not queue a second one for the same issues.
    m_lastReportedIssues = issues;
}

void ConfigStore::reloadIfChanged()
{
    if (!m_hasLoaded) {
        reload(Force::No);
        return;
    }
    // Asked only when needed: listing the syntax folder is the dearest check.
    const auto syntaxFilesChanged = [this] {
        if (!m_syntaxURL)
            return false;
        // The stamps are optional, so a file that vanished or appeared also compares as different.
        return FileStamp::of(*m_syntaxURL) != m_syntaxStamp
               || languageFileStamps(syntaxFolderOf(*m_syntaxURL)) != m_languageStamps;
    };
    const std::optional<FileStamp> configStamp = FileStamp::of(configURL());
    // If the configuration file appeared, vanished or has a new date, a reload is due anyway and
    // the syntax folder need not be listed. Only an unchanged date, or a file absent both times,
    // leads to the closer look.
    bool changed;
    if (!configStamp && !m_configStamp)
        changed = syntaxFilesChanged();
    else if (configStamp && m_configStamp && configStamp->modified == m_configStamp->modified)
        changed = *configStamp != *m_configStamp || syntaxFilesChanged(); // size, or a rewrite that kept the date
    else
        changed = true;
    if (changed)
        reload(Force::No);
}

void ConfigStore::noteSaved(const QUrl &url)
{
    const QUrl saved = normalizedFileURL(url);
    const QString savedPath = saved.toLocalFile();
    // The file need not have been loaded before: a new .syntax file saved into that folder counts
    // too. The extension is compared in lower case.
    const bool inSyntaxFolder = m_syntaxURL && pathExtension(lastPathComponent(saved)).toLower() == u"syntax"
                                && canonicalPath(deletingLastPathComponent(saved))
                                       == canonicalPath(syntaxFolderOf(*m_syntaxURL));
    if (savedPath == canonicalPath(configURL()) || (m_syntaxURL && savedPath == canonicalPath(*m_syntaxURL))
        || inSyntaxFolder)
        reload(Force::Yes);
}

// Puts in place only what is absent and returns the configuration's URL in every case, with the
// failure if a step went wrong. The configuration file is written last, so the reload after it
// finds the syntax files already there.
ConfigStore::EnsureResult ConfigStore::ensureConfigFiles()
{
    const QUrl configFile = configURL();
    const QDir directory(configDirectory());
    if (std::optional<QString> failure = createFolder(directory.path()))
        return {configFile, failure};

    bool copied = false;
    const QString syntaxFile = directory.filePath(QStringLiteral("syntax.json"));
    const QString resourceSyntaxFile = QStringLiteral(":/syntax.json");
    // A stamp serves as the test for existence, so a syntax.json that is already there is never
    // overwritten. Without the bundled resource the step is skipped and is no failure.
    if (!FileStamp::of(QUrl::fromLocalFile(syntaxFile)) && QFile::exists(resourceSyntaxFile)) {
        if (std::optional<QString> failure = copyToNewFile(resourceSyntaxFile, syntaxFile))
            return {configFile, failure};
        copied = true;
    }

    // Anything at all in the folder's place, even an empty folder, means the
    // user has taken over: a language file they deleted stays deleted.
    const QString syntaxFolder = directory.filePath(QStringLiteral("syntax"));
    const QFileInfo syntaxFolderInfo(syntaxFolder);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to leave
    // such a link alone.
    if (!syntaxFolderInfo.exists() && !syntaxFolderInfo.isSymLink()) {
        if (std::optional<QString> failure = createFolder(syntaxFolder))
            return {configFile, failure};
        for (const QString &resource : resourceSyntaxFiles()) {
            const QString target = QDir(syntaxFolder).filePath(QFileInfo(resource).fileName());
            if (std::optional<QString> failure = copyToNewFile(resource, target))
                return {configFile, failure};
        }
        copied = true;
    }

    if (!FileStamp::of(configFile)) {
        // Here an empty string means success, unlike the optional that the folder and copy helpers
        // return.
        const QString failure = writeUtf8FileAtomically(configFile, configTemplate());
        if (!failure.isEmpty())
            return {configFile, failure};
        reload(Force::Yes);
        return {configFile, std::nullopt};
    }
    // Reached only when the configuration file already existed; it may name files that have just
    // been copied in, so it is read again.
    if (copied)
        reload(Force::Yes);
    return {configFile, std::nullopt};
}

QStringList ConfigStore::resourceSyntaxFiles()
{
    // This can run before a store has been constructed, so it registers the resources itself.
    registerBundledResources();
    // The first folder that holds any .syntax file wins; the two are never merged. The resource
    // root serves only when :/syntax has none.
    for (const QString &folder : {QStringLiteral(":/syntax"), QStringLiteral(":/")}) {
        QStringList files;
        const QDir directory(folder);
        for (const QString &name : directory.entryList(QDir::Files, QDir::Name)) {
            if (pathExtension(name).toLower() == u"syntax")
                files << directory.filePath(name);
        }
        if (!files.isEmpty())
            return files;
    }
    return {};
}

} // namespace ruvo
