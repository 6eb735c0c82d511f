#include "platform/SymbolIcon.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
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

// Many theme pictures come at 24 and 48 pixels only, and Qt takes the nearest
// and stretches it: at a screen scale of 2 a menu's 16-pixel picture would be
// 24 pixels blown up. Each size a menu or button asks for at scales 1, 1.5
// and 2 that the theme lacks is shrunk here from the next larger picture;
// the sizes it has (all of them, for a theme of SVGs) stay its own.
QIcon withEverySize(const QIcon &themed)
{
    QList<QSize> sources = themed.availableSizes();
    if (sources.isEmpty())
        return themed;
    std::sort(sources.begin(), sources.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = themed.pixmap(QSize(side, side), 1.0);
        if (pixmap.width() < side) {
            const auto larger =
                std::find_if(sources.cbegin(), sources.cend(), [side](QSize source) { return source.width() >= side; });
            if (larger != sources.cend())
                pixmap = themed.pixmap(*larger, 1.0).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        pixmap.setDevicePixelRatio(1.0);
        icon.addPixmap(pixmap);
    }
    return icon;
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
            return withEverySize(themed);
    }
    if (it->fallback)
        return QApplication::style()->standardIcon(*it->fallback);
    return {};
}

} // namespace ruvo
