#include "platform/SymbolIcon.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStyle>

#include <optional>

namespace ruvo {

namespace {

struct IconSource {
    // freedesktop icon names, the first one the theme has wins
    QStringList themeNames;
    // Qt's own picture when no theme has one; only where it means the same
    // thing and no other command uses it, else no icon at all.
    std::optional<QStyle::StandardPixmap> fallback;
};

const QHash<QString, IconSource> &iconSources()
{
    static const QHash<QString, IconSource> sources{
        {QStringLiteral("gearshape"), {{"preferences-system", "preferences-other"}, std::nullopt}},
        {QStringLiteral("doc"), {{"document-new"}, QStyle::SP_FileIcon}},
        {QStringLiteral("folder"), {{"document-open"}, QStyle::SP_DialogOpenButton}},
        {QStringLiteral("folder.badge.plus"), {{"folder-open"}, QStyle::SP_DirOpenIcon}},
        {QStringLiteral("square.and.arrow.down"), {{"document-save"}, QStyle::SP_DialogSaveButton}},
        {QStringLiteral("square.and.arrow.up"), {{"document-export", "document-send"}, std::nullopt}},
        {QStringLiteral("arrow.uturn.backward"), {{"edit-undo"}, std::nullopt}},
        {QStringLiteral("arrow.uturn.forward"), {{"edit-redo"}, std::nullopt}},
        {QStringLiteral("scissors"), {{"edit-cut"}, std::nullopt}},
        {QStringLiteral("doc.on.doc"), {{"edit-copy"}, std::nullopt}},
        {QStringLiteral("doc.on.clipboard"), {{"edit-paste"}, std::nullopt}},
        {QStringLiteral("selection.pin.in.out"), {{"edit-select-all"}, std::nullopt}},
        {QStringLiteral("magnifyingglass"), {{"edit-find"}, std::nullopt}},
        {QStringLiteral("increase.indent"), {{"format-indent-more"}, std::nullopt}},
        {QStringLiteral("decrease.indent"), {{"format-indent-less"}, std::nullopt}},
        {QStringLiteral("doc.text"), {{"help-contents", "help-browser"}, QStyle::SP_DialogHelpButton}},
        {QStringLiteral("cup.and.saucer"), {{"emblem-favorite"}, std::nullopt}},
    };
    return sources;
}

// Outside a desktop that names an icon theme, Qt looks only in "hicolor",
// which holds application icons, not actions (and some platform plugins do
// not search the XDG icon folders at all). Adwaita, where installed, has every
// action the menus use.
void useInstalledThemeAsFallback()
{
    static const bool done = [] {
        const QString theme = QIcon::themeName();
        if (!theme.isEmpty() && theme != QLatin1String("hicolor"))
            return true;
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &path :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory)) {
            if (!paths.contains(path))
                paths.append(path);
        }
        for (const QString &path : std::as_const(paths)) {
            if (QFileInfo::exists(path + QStringLiteral("/Adwaita/index.theme"))) {
                QIcon::setThemeSearchPaths(paths);
                // With no theme at all, Qt never reaches a fallback theme.
                if (theme.isEmpty())
                    QIcon::setThemeName(QStringLiteral("Adwaita"));
                else
                    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
                break;
            }
        }
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QStringList symbolNames()
{
    return iconSources().keys();
}

QIcon symbolIcon(const QString &symbolName)
{
    const auto it = iconSources().constFind(symbolName);
    if (it == iconSources().constEnd())
        return {};
    useInstalledThemeAsFallback();
    for (const QString &name : it->themeNames) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull())
            return themed;
    }
    if (it->fallback)
        return QApplication::style()->standardIcon(*it->fallback);
    return {};
}

} // namespace ruvo
