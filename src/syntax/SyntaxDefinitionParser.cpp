/*
 * Builds the extension-to-language map from the main syntax file and the separate language files.
 * Parsing fails outright only when the main file is not valid JSON5 or its top level is not an
 * object; later problems become issue messages, and just the faulty colour, rule or language is
 * dropped. Colours are read first because rules look them up, then embedded languages and language
 * files are validated into one list. finish() settles competing extension claims over that whole
 * list, so it has to come last.
 */
#include "syntax/SyntaxDefinitionParser.h"

#include "platform/CodePointOrder.h"
#include "platform/MessageText.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace ruvo {

namespace {

// Makes the claimants map in finish() iterate by codePointLess, which fixes the order of the
// messages about shared extensions.
struct CodePointLess {
    bool operator()(const QString &a, const QString &b) const { return codePointLess(a, b); }
};

// Sorting by name makes the order of issues independent of the order in the file. The pointers
// lead into the object's own members, so the object must outlive the returned list.
std::vector<const Json5Value::Member *> membersByName(const Json5Value &object)
{
    std::vector<const Json5Value::Member *> members;
    for (const Json5Value::Member &member : object.toObject())
        members.push_back(&member);
    std::stable_sort(members.begin(), members.end(),
                     [](auto *a, auto *b) { return codePointLess(a->first, b->first); });
    return members;
}

// A language that passed validation; used only while the definition is built.
struct ParsedLanguage {
    QString name;
    QString source; // the syntax file's label, or the language file's fileName
    QStringList extensions;
    std::shared_ptr<const SyntaxLanguage> language;
};

// Collects colours, accepted languages and issues across the read calls. It serves one parse:
// finish() moves the issues out.
class DefinitionBuilder {
public:
    explicit DefinitionBuilder(QString label) : m_label(std::move(label)) {}

    void readColors(const Json5Value *colors);
    void readEmbeddedLanguages(const Json5Value *languages, const QSet<QString> &languageFileNames);
    void readLanguageFiles(QList<LanguageFile> files);
    ParsedSyntaxDefinition finish();

private:
    std::optional<ParsedLanguage> validateLanguage(const Json5Value &spec, const QString &name,
                                                   const QString &subject, const QString &source,
                                                   const QString &prefix);
    std::variant<SyntaxRule, QString> validateRule(const Json5Value &rule) const;

    QString m_label;
    QHash<QString, SyntaxColor> m_colors;
    std::vector<ParsedLanguage> m_languages;
    QStringList m_issues;
};

// A missing “colors” is not reported here. The table then stays empty, and a rule that names a
// scope is later rejected for having no colour.
void DefinitionBuilder::readColors(const Json5Value *colors)
{
    if (!colors)
        return;
    if (!colors->isObject()) {
        m_issues << QStringLiteral("%1: “colors” should be an object; no colours defined.").arg(m_label);
        return;
    }
    for (const Json5Value::Member *member : membersByName(*colors)) {
        if (const std::optional<SyntaxColor> color = SyntaxColor::fromJson5(member->second)) {
            m_colors.insert(member->first, *color);
        } else {
            m_issues << QStringLiteral("%1: colour %2 should be \"#RRGGBB\" or "
                                       "{ \"light\": …, \"dark\": … }; skipped.")
                            .arg(m_label, quoted(member->first));
        }
    }
}

void DefinitionBuilder::readEmbeddedLanguages(const Json5Value *languages,
                                              const QSet<QString> &languageFileNames)
{
    if (!languages)
        return;
    if (!languages->isObject()) {
        m_issues << QStringLiteral("%1: “languages” should be an object; nothing to highlight.")
                        .arg(m_label);
        return;
    }
    for (const Json5Value::Member *member : membersByName(*languages)) {
        const QString &name = member->first;
        // The skip comes before validation, so the embedded language yields no issues and stays
        // out even when the language file of that name turns out to be invalid.
        if (languageFileNames.contains(name))
            continue; // the language file of that name wins
        std::optional<ParsedLanguage> language =
            validateLanguage(member->second, name, QStringLiteral("language %1").arg(quoted(name)),
                             m_label, m_label + QStringLiteral(": "));
        if (language)
            m_languages.push_back(std::move(*language));
    }
}

void DefinitionBuilder::readLanguageFiles(QList<LanguageFile> files)
{
    // The list is taken by value so that it can be sorted here without touching the caller's.
    std::stable_sort(files.begin(), files.end(),
                     [](const LanguageFile &a, const LanguageFile &b) { return codePointLess(a.name, b.name); });
    for (const LanguageFile &file : files) {
        std::optional<ParsedLanguage> language =
            validateLanguage(file.spec, file.name, QStringLiteral("this language"), file.fileName,
                             file.fileName + QStringLiteral(": "));
        if (language)
            m_languages.push_back(std::move(*language));
    }
}

// Returns nothing when the language as a whole is unusable, after adding one issue that says why.
// The prefix and subject only shape the messages; name and source are kept for the conflict report
// in finish().
std::optional<ParsedLanguage> DefinitionBuilder::validateLanguage(const Json5Value &spec,
                                                                  const QString &name,
                                                                  const QString &subject,
                                                                  const QString &source,
                                                                  const QString &prefix)
{
    if (!spec.isObject()) {
        m_issues << QStringLiteral("%1%2 should be an object { \"extensions\": …, \"rules\": … }; skipped.")
                        .arg(prefix, subject);
        return std::nullopt;
    }

    QStringList extensions;
    if (const Json5Value *list = spec.find(QStringLiteral("extensions")); list && list->isArray()) {
        // Entries that are not strings are passed over silently. ".RS" becomes "rs", and "."
        // becomes empty and is dropped; if nothing remains, the language is rejected below.
        for (const Json5Value &entry : list->toArray()) {
            if (!entry.isString())
                continue;
            QString extension = entry.toString().toLower();
            if (extension.startsWith(u'.'))
                extension.remove(0, 1);
            if (!extension.isEmpty())
                extensions << extension;
        }
    }
    if (extensions.isEmpty()) {
        m_issues << QStringLiteral("%1%2 has no “extensions”; skipped.").arg(prefix, subject);
        return std::nullopt;
    }

    const Json5Value *rules = spec.find(QStringLiteral("rules"));
    if (!rules || !rules->isArray()) {
        m_issues << QStringLiteral("%1%2 has no “rules” list; skipped.").arg(prefix, subject);
        return std::nullopt;
    }

    auto language = std::make_shared<SyntaxLanguage>();
    language->name = name;
    int number = 0;
    for (const Json5Value &ruleSpec : rules->toArray()) {
        ++number; // every element counts, valid or not
        std::variant<SyntaxRule, QString> rule = validateRule(ruleSpec);
        if (auto *valid = std::get_if<SyntaxRule>(&rule)) {
            language->rules << std::move(*valid);
        } else {
            m_issues << QStringLiteral("%1%2, rule %3: %4; skipped.")
                            .arg(prefix, subject, QString::number(number), std::get<QString>(rule));
        }
    }
    // A language whose rules were all rejected is still returned, so it still claims its
    // extensions and can conflict with another.
    return ParsedLanguage{name, source, extensions, std::move(language)};
}

// Gives either the finished rule or a phrase for the caller to place after the rule's number.
// Checks run in order and stop at the first failure, so a rule has at most one issue.
std::variant<SyntaxRule, QString> DefinitionBuilder::validateRule(const Json5Value &rule) const
{
    if (!rule.isObject())
        return QStringLiteral("should be an object with “scope” and “match”");

    const Json5Value *scope = rule.find(QStringLiteral("scope"));
    if (!scope || !scope->isString())
        return QStringLiteral("missing “scope”");
    const auto color = m_colors.constFind(scope->toString());
    if (color == m_colors.constEnd())
        return QStringLiteral("no colour defined for %1").arg(quoted(scope->toString()));

    const Json5Value *match = rule.find(QStringLiteral("match"));
    if (!match || !match->isString() || match->toString().isEmpty())
        return QStringLiteral("missing “match”");
    // Compiling comes before the “group” check, because the allowed range depends on how many
    // capture groups the pattern has.
    IcuRegex::CompileResult compiled = IcuRegex::compile(match->toString());
    if (!compiled.regex)
        return QStringLiteral("“match” is not a valid regular expression");

    // Without a “group” the rule uses 0, which stands for the whole match.
    int group = 0;
    if (const Json5Value *groupValue = rule.find(QStringLiteral("group"))) {
        const int count = compiled.regex->captureGroupCount();
        bool inRange = false;
        if (groupValue->isInteger()) {
            // The range is tested in 64 bits before narrowing to int; otherwise 4294967297 could
            // wrap to 1 and pass.
            const qint64 number = groupValue->toInteger();
            inRange = number >= 0 && number <= count;
            group = int(inRange ? number : 0);
        } else if (groupValue->isDouble()) {
            // A whole number written as a decimal counts too: with two capture groups 1.0 passes,
            // while 1.5, 3.0 and infinity fail. Values of other kinds leave inRange false.
            const double number = groupValue->toDouble();
            inRange = std::isfinite(number) && std::floor(number) == number && number >= 0
                      && number <= count;
            group = int(inRange ? number : 0);
        }
        if (!inRange)
            return QStringLiteral("“group” must be 0…%1 for this pattern").arg(count);
    }
    return SyntaxRule{scope->toString(), std::move(compiled.regex), group, *color};
}

ParsedSyntaxDefinition DefinitionBuilder::finish()
{
    // Each language claims each of its extensions once, however often it lists it.
    std::map<QString, std::vector<size_t>, CodePointLess> claimants;
    for (size_t i = 0; i < m_languages.size(); ++i) {
        // A language listing both "h" and ".H" holds "h" twice after lowercasing; without this set
        // it would appear to compete with itself and be switched off.
        QSet<QString> claimed;
        for (const QString &extension : m_languages[i].extensions) {
            if (!claimed.contains(extension)) {
                claimed.insert(extension);
                claimants[extension].push_back(i);
            }
        }
    }

    // Switching off applies to the whole language, not just to the disputed extension. If one
    // lists "c" and "h" and another lists "h", both are off and "c" has no language either.
    std::vector<bool> switchedOff(m_languages.size(), false);
    for (auto &[extension, indices] : claimants) {
        if (indices.size() < 2)
            continue;
        // Indices follow reading order, with embedded languages before language files, so they
        // need sorting to list the claimants by name.
        std::stable_sort(indices.begin(), indices.end(), [&](size_t a, size_t b) {
            return codePointLess(m_languages[a].name, m_languages[b].name);
        });
        QStringList names;
        for (size_t i : indices) {
            names << QStringLiteral("%1 (%2)").arg(quoted(m_languages[i].name), m_languages[i].source);
            // Marking does not end the search: if A and B share "x" while B and C share "y", both
            // conflicts are reported and all three are off.
            switchedOff[i] = true;
        }
        m_issues << QStringLiteral(".%1 is claimed by %2; those languages are off until only one claims it.")
                        .arg(shortened(extension), names.join(QStringLiteral(" and ")));
    }

    SyntaxDefinition::LanguageMap byExtension;
    for (size_t i = 0; i < m_languages.size(); ++i) {
        if (switchedOff[i])
            continue;
        // No insertion can displace another language, since an extension with two claimants has
        // switched both off. A repeated extension merely stores the same pointer again.
        for (const QString &extension : m_languages[i].extensions)
            byExtension.insert(extension, m_languages[i].language);
    }
    return {SyntaxDefinition(std::move(byExtension)), std::move(m_issues)};
}

} // namespace

SyntaxParseResult parseSyntaxDefinition(const QByteArray &bytes, const QString &label,
                                        const QList<LanguageFile> &languageFiles)
{
    Json5Result parsed = parseJson5Utf8(bytes);
    // A syntax error here ends the parse before any language file is considered.
    if (!parsed.value)
        return parsed.error;
    const Json5Value &top = *parsed.value;
    if (!top.isObject())
        return ConfigError{QStringLiteral("%1: the top level must be an object { … }.").arg(label)};

    // The names are gathered before the embedded languages are read, which need them to know what
    // to skip.
    QSet<QString> languageFileNames;
    for (const LanguageFile &file : languageFiles)
        languageFileNames.insert(file.name);

    DefinitionBuilder builder(label);
    builder.readColors(top.find(QStringLiteral("colors")));
    builder.readEmbeddedLanguages(top.find(QStringLiteral("languages")), languageFileNames);
    builder.readLanguageFiles(languageFiles);
    return builder.finish();
}

} // namespace ruvo
