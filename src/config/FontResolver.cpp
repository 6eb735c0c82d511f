#include "config/FontResolver.h"

#include "platform/FontCatalog.h"
#include "platform/MessageText.h"
#include "platform/SpacesAndTabs.h"

#include <QFontDatabase>

#include <algorithm>
#include <string>

namespace ruvo {
namespace {

std::optional<QFontDatabase::SystemFont> fontKeyword(const QString &name)
{
    const QString word = trimSpacesAndTabs(name).toString().toLower();
    if (word == QLatin1String("system"))
        return QFontDatabase::GeneralFont;
    if (word == QLatin1String("monospace"))
        return QFontDatabase::FixedFont;
    return std::nullopt;
}

QFont systemFont(QFontDatabase::SystemFont kind, double pointSize)
{
    QFont font = QFontDatabase::systemFont(kind);
    // The system's fixed font may come with another weight, so the normal one is set here; the
    // general font keeps its own.
    if (kind == QFontDatabase::FixedFont)
        font.setWeight(QFont::Normal);
    font.setPointSizeF(pointSize);
    return font;
}

// No installed font has a longer name, and looking one up costs time in
// proportion to its length for every face installed.
constexpr qsizetype kLongestFontName = 500;

std::optional<QFont> fontNamed(const QString &name, double pointSize)
{
    if (name.size() > kLongestFontName)
        return std::nullopt;
    if (const auto keyword = fontKeyword(name))
        return systemFont(*keyword, pointSize);
    if (auto font = fontWithPostScriptName(name, pointSize))
        return font;
    return fontWithFamily(name, pointSize);
}

// Lowercase letters and digits only, by their Unicode properties.
std::u32string normalForm(const QString &name)
{
    std::u32string form;
    // UTF-32 keeps a letter outside the basic plane whole instead of testing its two surrogates.
    // "Fira Code-Bold" becomes "firacodebold".
    for (const char32_t c : name.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            form.push_back(c);
    }
    return form;
}

qsizetype commonPrefixLength(const std::u32string &a, const std::u32string &b)
{
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

qsizetype commonSuffixLength(const std::u32string &a, const std::u32string &b)
{
    return std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin();
}

FontResolution findFont(const QStringList &names, double pointSize)
{
    FontResolution resolution;
    for (const QString &name : names) {
        if (std::optional<QFont> font = fontNamed(name, pointSize)) {
            resolution.font = *font;
            resolution.usedName = name;
            return resolution;
        }
        resolution.missedNames << name;
    }
    resolution.font = systemFont(QFontDatabase::GeneralFont, pointSize);
    resolution.usedName = QStringLiteral("system");
    return resolution;
}

} // namespace

FontResolution resolveFontNames(const QStringList &names, double pointSize)
{
    // Every window and export resolves the same configuration, and the
    // installed fonts stay as they were found at start: one search serves all.
    // Sizes differ (the issue's, the editor's, the export's); the face does not.
    struct Resolved {
        QStringList names;
        FontResolution resolution;
    };
    static std::optional<Resolved> last;
    if (!last || last->names != names)
        last = Resolved{names, findFont(names, pointSize)};
    FontResolution resolution = last->resolution;
    resolution.font.setPointSizeF(pointSize);
    return resolution;
}

QFont resolveFont(const QStringList &names, double pointSize)
{
    return resolveFontNames(names, pointSize).font;
}

QStringList fontIssues(const RuvoConfig &config)
{
    const FontResolution resolution = resolveFontNames(config.fontNames, 12);
    if (resolution.missedNames.isEmpty())
        return {};

    const QStringList installed = availableFonts();
    QStringList descriptions;
    for (const QString &name : resolution.missedNames) {
        const std::optional<QString> suggestion =
            name.size() > kLongestFontName ? std::nullopt : suggestFont(name, installed);
        if (suggestion)
            descriptions << QStringLiteral("%1 (did you mean %2?)").arg(quoted(name), quoted(*suggestion));
        else
            descriptions << quoted(name);
    }
    const QString head = descriptions.size() == 1
        ? QStringLiteral("the font %1 is not installed").arg(descriptions.first())
        : QStringLiteral("the fonts %1 are not installed").arg(descriptions.join(QStringLiteral(", ")));
    return {QStringLiteral("%1: %2; using %3. %4")
                .arg(configFileLabel, head, quoted(resolution.usedName), fontNameAdvice(hostPlatform))};
}

QString fontNameAdvice(HostPlatform platform)
{
    if (platform == HostPlatform::macOS)
        return QStringLiteral("ruvo needs the PostScript name, which can differ from the name Font Book shows: "
                              "select the font in Font Book and press ⌘I to see it.");
    return QStringLiteral("ruvo needs the PostScript name, which can differ from the name font menus show: "
                          "run “fc-list : family postscriptname” in a terminal to see it.");
}

std::optional<QString> suggestFont(const QString &requested, const QStringList &installed)
{
    const std::u32string n = normalForm(requested);
    const qsizetype nLength = qsizetype(n.size());
    if (nLength < 4)
        return std::nullopt;

    static const std::u32string regular = U"regular";
    std::optional<QString> best;
    qsizetype bestScore = 0;
    for (const QString &candidate : installed) {
        const std::u32string m = normalForm(candidate);
        // "Menl" finds "Menlo" because all four of its letters match, while "Menlox" does not: it
        // shares five and needs six.
        const qsizetype p = commonPrefixLength(n, m);
        // A short request must be a whole prefix, or almost anything would match it.
        const bool qualifies = nLength >= 6 ? p >= 6 : p == nLength;
        if (!qualifies)
            continue;
        const qsizetype s = commonSuffixLength(n, m);
        const qsizetype r = m.ends_with(regular) ? 1 : 0;
        // The shared start counts double, the shared end once, and a regular face gets one point
        // extra. The end is capped by what the start left of the shorter name, so no letter counts
        // twice. For "FiraCode", "FiraCode-Regular" scores 2 * 8 + 0 + 1 = 17 and "FiraCode-Bold"
        // 16.
        const qsizetype score = 2 * p + std::min(std::min(nLength, qsizetype(m.size())) - p, s) + r;
        // Ties go to the earlier name.
        if (!best || score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

} // namespace ruvo
