#include "export/InternalLinks.h"

#include <QList>
#include <QRegularExpression>
#include <QUrl>

namespace ruvo {

namespace {

QList<QByteArray> pageObjects(const QString &text)
{
    static const QRegularExpression pages(QStringLiteral("/Type /Pages\\s*/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
    QList<QByteArray> objects;
    for (const QRegularExpressionMatch &match : reference.globalMatch(pages.match(text).captured(1)))
        objects.append(match.captured(1).toLatin1());
    return objects;
}

} // namespace

QByteArray withInternalLinks(const QByteArray &pdf, const QHash<QString, InternalLinkTarget> &targets)
{
    if (targets.isEmpty())
        return pdf;
    // The PDF's structure is ASCII; Latin-1 keeps every offset a byte offset.
    const QString text = QString::fromLatin1(pdf);
    static const QRegularExpression link(QStringLiteral(
        "(\\d+) 0 obj\\s*<<\\s*/Type /Annot\\s*/Subtype /Link\\s*/Rect \\[([^\\]]*)\\]\\s*/Border \\[0 0 0\\]\\s*"
        "/A <<\\s*/Type /Action\\s*/S /URI\\s*/URI \\(#([^)]*)\\)\\s*>>\\s*>>\\s*endobj"));
    static const QRegularExpression lastXref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    static const QRegularExpression trailer(QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch xref = lastXref.match(text);
    QRegularExpressionMatch trailerMatch;
    for (const QRegularExpressionMatch &match : trailer.globalMatch(text))
        trailerMatch = match;
    const QList<QByteArray> pages = pageObjects(text);
    if (!xref.hasMatch() || !trailerMatch.hasMatch() || pages.isEmpty())
        return pdf;
    const QString trailerBody = trailerMatch.captured(1);
    static const QRegularExpression size(QStringLiteral("/Size (\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root (\\d+ 0 R)"));
    static const QRegularExpression info(QStringLiteral("/Info (\\d+ 0 R)"));
    if (!size.match(trailerBody).hasMatch() || !root.match(trailerBody).hasMatch())
        return pdf;

    QByteArray update;
    QList<std::pair<QByteArray, qsizetype>> offsets; // object number, offset
    for (const QRegularExpressionMatch &match : link.globalMatch(text)) {
        const QString name = QUrl::fromPercentEncoding(match.captured(3).toLatin1());
        const auto target = targets.constFind(name);
        if (target == targets.cend() || target->page < 0 || target->page >= pages.size())
            continue;
        const QByteArray number = match.captured(1).toLatin1();
        offsets.append({number, pdf.size() + 1 + update.size()});
        update += number + " 0 obj\n<<\n/Type /Annot\n/Subtype /Link\n/Rect [" + match.captured(2).toLatin1()
            + "]\n/Border [0 0 0]\n/Dest [" + pages[target->page] + " 0 R /XYZ "
            + QByteArray::number(target->point.x(), 'f', 2) + ' ' + QByteArray::number(target->point.y(), 'f', 2)
            + " null]\n>>\nendobj\n";
    }
    if (offsets.isEmpty())
        return pdf;

    QByteArray out = pdf + '\n' + update;
    const qsizetype xrefOffset = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto &[number, offset] : std::as_const(offsets))
        out += number + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + size.match(trailerBody).captured(1).toLatin1() + "\n/Root "
        + root.match(trailerBody).captured(1).toLatin1() + '\n';
    if (const QRegularExpressionMatch infoMatch = info.match(trailerBody); infoMatch.hasMatch())
        out += "/Info " + infoMatch.captured(1).toLatin1() + '\n';
    out += "/Prev " + xref.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}

} // namespace ruvo
