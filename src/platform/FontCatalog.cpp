#include "platform/FontCatalog.h"

#include "platform/CodePointOrder.h"

#include <QFontDatabase>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <functional>

namespace ruvo {
namespace {

QString patternString(FcPattern *pattern, const char *object, int index = 0)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// Visits the installed faces in fontconfig's system order until the visitor
// returns true. A font listing would come back in a hash order that changes
// with the fields asked for; the system set keeps the order of the scan.
void forEachInstalledFace(const std::function<bool(FcPattern *)> &visit)
{
    FcFontSet *fonts = FcConfigGetFonts(nullptr, FcSetSystem); // owned by fontconfig
    if (!fonts)
        return;
    for (int i = 0; i < fonts->nfont; ++i) {
        if (visit(fonts->fonts[i]))
            return;
    }
}

} // namespace

std::optional<QFont> fontWithPostScriptName(const QString &postScriptName, double pointSize)
{
    if (postScriptName.isEmpty())
        return std::nullopt;
    const QByteArray wanted = postScriptName.toUtf8();
    QString family, style;
    forEachInstalledFace([&](FcPattern *face) {
        FcChar8 *name = nullptr;
        if (FcPatternGetString(face, FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch || !name
            || wanted != reinterpret_cast<const char *>(name))
            return false;
        // Qt registers each face under its first family and first style.
        family = patternString(face, FC_FAMILY);
        style = patternString(face, FC_STYLE);
        return true;
    });
    // Asking Qt for a family and style it does not hold would quietly give
    // some other face, so such a face counts as missing.
    if (family.isEmpty() || !QFontDatabase::styles(family).contains(style))
        return std::nullopt;
    // QFont(family) with a style name can pick another foundry's face; the
    // database lookup takes exactly the registered one.
    QFont font = QFontDatabase::font(family, style, qMax(1, qRound(pointSize)));
    font.setPointSizeF(pointSize);
    return font;
}

std::optional<QFont> fontWithFamily(const QString &family, double pointSize)
{
    if (family.isEmpty())
        return std::nullopt;
    QString installed;
    forEachInstalledFace([&](FcPattern *face) {
        // A face can carry several family names (e.g. "DejaVu Sans" and "DejaVu Sans Condensed").
        for (int index = 0;; ++index) {
            const QString name = patternString(face, FC_FAMILY, index);
            if (name.isEmpty())
                return false;
            if (name.compare(family, Qt::CaseInsensitive) == 0) {
                installed = name;
                return true;
            }
        }
    });
    if (installed.isEmpty() || !QFontDatabase::hasFamily(installed))
        return std::nullopt;
    QFont font(installed);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setPointSizeF(pointSize);
    return font;
}

QStringList availableFonts()
{
    QStringList names;
    QSet<QString> seen;
    forEachInstalledFace([&](FcPattern *face) {
        const QString name = patternString(face, FC_POSTSCRIPT_NAME);
        // Several files (or variable-font instances) can share a name; keep the first.
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
        return false;
    });
    // fontconfig's order follows the files on disk; a fixed order keeps the
    // suggestion's ties stable and puts a plain face before its bold one.
    std::sort(names.begin(), names.end(), codePointLess);
    return names;
}

} // namespace ruvo
