// The syntax file reader on arbitrary bytes. The input is a syntax file,
// optionally followed by language files, each after a form feed; a language
// file that is not JSON5 is left out, as the configuration store does.
#include "syntax/SyntaxDefinitionParser.h"

#include <cstdint>
#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\f');
    QList<LanguageFile> languageFiles;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        Json5Result spec = parseJson5Utf8(parts[i]);
        if (!spec.value)
            continue;
        const QString name = QStringLiteral("lang%1").arg(i);
        languageFiles.append({name, QStringLiteral("syntax/%1.syntax").arg(name), std::move(*spec.value)});
    }

    const SyntaxParseResult result = parseSyntaxDefinition(parts.first(), QStringLiteral("syntax.json"), languageFiles);
    const auto *parsed = std::get_if<ParsedSyntaxDefinition>(&result);
    if (!parsed)
        return 0;
    for (const auto &language : parsed->definition.languagesByExtension()) {
        if (!language)
            abort();
        for (const SyntaxRule &rule : language->rules) {
            if (!rule.regex || rule.group < 0 || rule.group > rule.regex->captureGroupCount())
                abort();
        }
    }
    return 0;
}
