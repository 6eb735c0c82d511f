// Scan time of every shipped language at the highlighting limit (2,000,000
// UTF-16 units), on ordinary text and on texts built to make careless
// patterns backtrack: delimiters that never close, one endless line, long
// runs of backslashes and quotes. Where a case costs more than three times
// the ordinary text, the rule that costs most on its own is named.
// Run a Release build: QT_QPA_PLATFORM=offscreen bench_defaultsyntax
//
// Measured on the development VM (Release, busy with other builds): ordinary
// text 60-830 ms per language; every unclosed delimiter within 2x of that.
// The one worst case is the endless line with ~44,000 "/*" (or "<!--") and
// no closer: each failed attempt reads to the end of the text, so the
// block-comment rule spends its match budget (~2 s) once and then stops for
// that scan, which is the tokenizer's guard; the other rules still paint.
// Possessive quantifiers keep the failing attempts from saving states, so
// none of the shipped rules exhausts the match stack.

#include "config/ConfigStore.h"
#include "syntax/SyntaxDefinitionParser.h"
#include "syntax/SyntaxTokenizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>

using namespace ruvo;

namespace {

QString repeatedTo(const QString &unit, qsizetype length)
{
    QString text;
    text.reserve(length + unit.size());
    while (text.size() + unit.size() <= length)
        text += unit;
    return text;
}

// Text with quotes, comments and markup of every kind, all balanced.
QString balanced(qsizetype length)
{
    return repeatedTo(QStringLiteral("if (x == \"a\\\"b\") { y = 'c'; } /* d */ `e` <a href=\"f\">g</a> "
                                     "# h // i -- j\n    key: value, n = 42.5e3 <!-- k --> **l** [m](n)\n"),
                      length);
}

QList<std::pair<QString, QString>> cases(qsizetype length)
{
    const QString filler = repeatedTo(QStringLiteral("plain words and 123 numbers;\n"), length - 16);
    QList<std::pair<QString, QString>> list{{QStringLiteral("balanced"), balanced(length)}};
    for (const char *opener : {"/*", "\"", "'", "`", "```\n", "\"\"\"", "'''", "<!--", "r#\"", "R\"x(",
                               "<![CDATA[", "<?", "=begin\n", "@\""})
        list.append({QStringLiteral("unclosed %1").arg(QString::fromUtf8(opener).trimmed()), opener + filler});
    list.append({QStringLiteral("one endless line"),
                 repeatedTo(QStringLiteral("a \"b\\\" c' d` e /* f <!-- <![CDATA[ <?x <g h=\"i "), length)});
    list.append({QStringLiteral("backslashes and quotes"), repeatedTo(QStringLiteral("\\\"\\'\\`"), length)});
    return list;
}

SyntaxDefinition shippedDefinition()
{
    QList<LanguageFile> files;
    for (const QString &resource : ConfigStore::resourceSyntaxFiles()) {
        QFile file(resource);
        file.open(QIODevice::ReadOnly);
        const Json5Result spec = parseJson5(QString::fromUtf8(file.readAll()));
        files.append({QFileInfo(resource).completeBaseName(), QFileInfo(resource).fileName(), *spec.value});
    }
    QFile syntaxFile(QStringLiteral(":/syntax.json"));
    syntaxFile.open(QIODevice::ReadOnly);
    SyntaxParseResult result = parseSyntaxDefinition(syntaxFile.readAll(), QStringLiteral("syntax.json"), files);
    return std::get<ParsedSyntaxDefinition>(result).definition;
}

double scanMs(const QString &text, const SyntaxLanguage &language)
{
    const ScanCancellation cancellation;
    QElapsedTimer clock;
    clock.start();
    tokenize(text, language, cancellation);
    return clock.nsecsElapsed() / 1e6;
}

// The rule that costs most on its own, to say which pattern to look at.
std::pair<QString, double> dearestRule(const QString &text, const SyntaxLanguage &language)
{
    std::pair<QString, double> dearest{QString(), 0};
    for (const SyntaxRule &rule : language.rules) {
        const double ms = scanMs(text, SyntaxLanguage{language.name, {rule}});
        if (ms > dearest.second)
            dearest = {rule.regex->pattern(), ms};
    }
    return dearest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Constructing a store registers the compiled-in resources.
    const ConfigStore store;
    const SyntaxDefinition definition = shippedDefinition();
    QList<std::shared_ptr<const SyntaxLanguage>> languages;
    for (const auto &language : definition.languagesByExtension())
        if (!languages.contains(language))
            languages.append(language);

    const auto texts = cases(kMaxHighlightLength);
    std::printf("%-12s %10s %10s  %s\n", "language", "ordinary", "worst", "worst case");
    for (const auto &language : std::as_const(languages)) {
        double ordinary = 0, worst = 0;
        const QString *worstText = nullptr;
        QString worstCase;
        for (const auto &[name, text] : texts) {
            const double ms = scanMs(text, *language);
            if (name == u"balanced")
                ordinary = ms;
            if (ms > worst) {
                worst = ms;
                worstCase = name;
                worstText = &text;
            }
        }
        std::printf("%-12s %8.0f ms %8.0f ms  %s\n", qPrintable(language->name), ordinary, worst,
                    qPrintable(worstCase));
        if (worst > 3 * ordinary && worst > 500) {
            const auto [pattern, ms] = dearestRule(*worstText, *language);
            std::printf("%-12s %8s    %8.0f ms  alone: %s\n", "", "", ms, qPrintable(pattern));
        }
    }
    return 0;
}
