#include "export/SystemPaper.h"

#include <QFile>
#include <QHash>
#include <QSizeF>

#if defined(__GLIBC__) && !defined(Q_OS_MACOS)
#include <langinfo.h>
#include <locale.h>
#endif

namespace ruvo {

std::optional<QPageSize> paperSizeNamed(const QString &name)
{
    static const QHash<QString, QPageSize::PageSizeId> sizes{
        {QStringLiteral("a3"), QPageSize::A3},       {QStringLiteral("a4"), QPageSize::A4},
        {QStringLiteral("a5"), QPageSize::A5},       {QStringLiteral("b5"), QPageSize::B5},
        {QStringLiteral("letter"), QPageSize::Letter}, {QStringLiteral("legal"), QPageSize::Legal},
        {QStringLiteral("executive"), QPageSize::Executive}, {QStringLiteral("tabloid"), QPageSize::Tabloid},
        {QStringLiteral("ledger"), QPageSize::Ledger},
    };
    const auto found = sizes.constFind(name.trimmed().toLower());
    if (found == sizes.constEnd())
        return std::nullopt;
    return QPageSize(*found);
}

QString paperNameInConfiguration(const QByteArray &contents)
{
    for (const QByteArray &line : contents.split('\n')) {
        const QByteArray name = line.trimmed();
        if (!name.isEmpty() && !name.startsWith('#'))
            return QString::fromUtf8(name);
    }
    return {};
}

namespace {

#if defined(__GLIBC__) && !defined(Q_OS_MACOS)
// The paper of the locale that LC_PAPER selects, when the environment selects one.
std::optional<QPageSize> localePaperSize()
{
    QByteArray name;
    for (const char *variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        return std::nullopt;
    const locale_t locale = newlocale(LC_PAPER_MASK, name.constData(), locale_t(nullptr));
    if (!locale)
        return std::nullopt;
    // glibc gives the paper in millimetres behind these two items.
    const auto width = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
    const auto height = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
    freelocale(locale);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const QPageSize size(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return size.isValid() ? std::optional<QPageSize>(size) : std::nullopt;
}
#endif

} // namespace

QPageSize systemPaperSize()
{
#ifdef Q_OS_MACOS
    return QPageSize(QPageSize::Letter);
#else
    QString name = qEnvironmentVariable("PAPERSIZE");
    if (name.trimmed().isEmpty()) {
        QString path = qEnvironmentVariable("PAPERCONF");
        if (path.isEmpty())
            path = QStringLiteral("/etc/papersize");
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            name = paperNameInConfiguration(file.read(4096));
    }
    if (const std::optional<QPageSize> named = paperSizeNamed(name))
        return *named;
#ifdef __GLIBC__
    if (const std::optional<QPageSize> fromLocale = localePaperSize())
        return *fromLocale;
#endif
    return QPageSize(QPageSize::Letter);
#endif
}

} // namespace ruvo
