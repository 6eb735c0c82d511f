#include "platform/SymbolIcon.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace ruvo {

namespace {

struct IconSource {
    const char *themeName; // freedesktop icon naming
    QStyle::StandardPixmap fallback;
};

const QHash<QString, IconSource> &iconSources()
{
    static const QHash<QString, IconSource> sources{
        {QStringLiteral("gearshape"), {"preferences-system", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("doc"), {"document-new", QStyle::SP_FileIcon}},
        {QStringLiteral("folder"), {"document-open", QStyle::SP_DirOpenIcon}},
        {QStringLiteral("folder.badge.plus"), {"folder-new", QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("square.and.arrow.down"), {"document-save", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("square.and.arrow.up"), {"document-send", QStyle::SP_ArrowUp}},
        {QStringLiteral("arrow.uturn.backward"), {"edit-undo", QStyle::SP_ArrowBack}},
        {QStringLiteral("arrow.uturn.forward"), {"edit-redo", QStyle::SP_ArrowForward}},
        {QStringLiteral("scissors"), {"edit-cut", QStyle::SP_CustomBase}},
        {QStringLiteral("doc.on.doc"), {"edit-copy", QStyle::SP_FileLinkIcon}},
        {QStringLiteral("doc.on.clipboard"), {"edit-paste", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("selection.pin.in.out"), {"edit-select-all", QStyle::SP_CustomBase}},
        {QStringLiteral("magnifyingglass"), {"edit-find", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("increase.indent"), {"format-indent-more", QStyle::SP_ArrowRight}},
        {QStringLiteral("decrease.indent"), {"format-indent-less", QStyle::SP_ArrowLeft}},
        {QStringLiteral("doc.text"), {"help-contents", QStyle::SP_DialogHelpButton}},
        {QStringLiteral("cup.and.saucer"), {"emblem-favorite", QStyle::SP_DialogYesButton}},
    };
    return sources;
}

} // namespace

QIcon symbolIcon(const QString &symbolName)
{
    const auto it = iconSources().constFind(symbolName);
    if (it == iconSources().constEnd())
        return {};
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->themeName));
    if (!themed.isNull() || it->fallback == QStyle::SP_CustomBase)
        return themed;
    return QApplication::style()->standardIcon(it->fallback);
}

} // namespace ruvo
