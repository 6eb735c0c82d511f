#include "images/ImageURLs.h"

#include <QSet>

namespace ruvo {

namespace {

constexpr QChar kGroupSeparator(0x0001);

// Spaces and tabs, without line breaks.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

QString trimmedBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

QString beforeFirstBlank(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isBlank(text[i]))
            return text.left(i);
    }
    return text;
}

// A folder URL must end in "/" for relative references to land inside it.
QUrl asFolder(QUrl folder)
{
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    return folder;
}

std::optional<QUrl> absoluteURL(const QString &string, const std::optional<QUrl> &base)
{
    const QUrl reference(string, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl url = base ? base->resolved(reference) : reference;
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// A destination as written before an optional title: "<…>" up to its
// closing bracket, blanks included; otherwise up to the first blank.
QString destination(const QString &written)
{
    const QString text = written.trimmed();
    if (!text.startsWith(QLatin1Char('<')))
        return beforeFirstBlank(text);
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == QLatin1Char('>'))
            return text.mid(1, i - 1);
    }
    return beforeFirstBlank(text);
}

} // namespace

QString imageKey(const QUrl &url)
{
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

QStringList captureGroups(const QRegularExpression &expression, const QString &text)
{
    QStringList result;
    QRegularExpressionMatchIterator it = expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QStringList groups;
        for (int group = 1; group <= expression.captureCount(); ++group)
            groups.append(match.captured(group));
        result.append(groups.join(kGroupSeparator));
    }
    return result;
}

QHash<QString, QString> referenceDefinitions(const QString &text)
{
    QHash<QString, QString> definitions;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QString line = trimmedBlanks(QStringView(text).mid(lineStart, i - lineStart));
        lineStart = i + 1;
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype close = line.indexOf(QLatin1String("]:"));
        if (close < 0)
            continue;
        const QString label = line.mid(1, close - 1);
        const QString rest = trimmedBlanks(QStringView(line).mid(close + 2));
        if (!label.isEmpty() && !rest.isEmpty())
            definitions.insert(label.toLower(), destination(rest));
    }
    return definitions;
}

std::optional<QUrl> resolveImageSource(const QString &source, const std::optional<QUrl> &baseFolder)
{
    const std::optional<QUrl> base = baseFolder ? std::optional<QUrl>(asFolder(*baseFolder)) : std::nullopt;
    if (std::optional<QUrl> url = absoluteURL(source, base))
        return url;
    // Characters a URL path may hold stay, everything else is escaped.
    static const QByteArray pathAllowed = QByteArrayLiteral("!$&'()*+,/:;=@");
    return absoluteURL(QString::fromLatin1(QUrl::toPercentEncoding(source, pathAllowed)), base);
}

QList<QUrl> extractImageURLs(const QString &markdown, const std::optional<QUrl> &baseFolder)
{
    static const QRegularExpression inlineImage(QStringLiteral(R"(!\[[^\]]*\]\(([^)]+)\))"));
    static const QRegularExpression referenceImage(QStringLiteral(R"(!\[([^\]]*)\](?:\[([^\]]*)\])?)"));
    static const QRegularExpression htmlImage(
        QStringLiteral(R"re(<img\s[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))re"),
        QRegularExpression::CaseInsensitiveOption);

    QStringList candidates;
    for (const QString &groups : captureGroups(inlineImage, markdown))
        candidates.append(destination(groups));
    // Raw HTML images are shown through the same providers.
    for (const QString &groups : captureGroups(htmlImage, markdown))
        candidates.append(QString(groups).remove(kGroupSeparator));

    const QHash<QString, QString> definitions = referenceDefinitions(markdown);
    if (!definitions.isEmpty()) {
        for (const QString &joined : captureGroups(referenceImage, markdown)) {
            const QStringList groups = joined.split(kGroupSeparator);
            const QString label = groups.size() > 1 && !groups[1].isEmpty() ? groups[1] : groups[0];
            const auto found = definitions.constFind(label.toLower());
            if (found != definitions.constEnd())
                candidates.append(*found);
        }
    }

    QList<QUrl> urls;
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate.isEmpty())
            continue;
        const std::optional<QUrl> url = resolveImageSource(candidate, baseFolder);
        if (url && !seen.contains(imageKey(*url))) {
            seen.insert(imageKey(*url));
            urls.append(*url);
        }
    }
    return urls;
}

} // namespace ruvo
