// The tokenizer with rules from the input. The input is a language file
// (JSON5, like the shipped .syntax files); the text scanned is what follows
// the first form feed, or the whole input when there is none, so a language
// file scans itself. Every scope gets a colour. The tokens must be in order,
// within the text and never overlap, whatever the patterns do.
#include "syntax/SyntaxDefinitionParser.h"
#include "syntax/SyntaxTokenizer.h"

#include <cstdint>
#include <cstdlib>

using namespace ruvo;

namespace {

// A syntax file that names a colour for every scope the rules use.
QByteArray colorsFor(const Json5Value &spec)
{
    QByteArray bytes = "{colors:{";
    const Json5Value *rules = spec.find(QStringLiteral("rules"));
    for (const Json5Value &rule : rules ? rules->toArray() : Json5Value::Array()) {
        if (const Json5Value *scope = rule.find(QStringLiteral("scope")); scope && scope->isString())
            bytes += scope->toCanonicalJson().toUtf8() + ":\"#102030\",";
    }
    return bytes + "}}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\f');
    const QByteArray specBytes = split < 0 ? input : input.first(split);
    const QString text = QString::fromUtf8(split < 0 ? input : input.sliced(split + 1));

    Json5Result spec = parseJson5Utf8(specBytes);
    if (!spec.value || !spec.value->isObject())
        return 0;
    const SyntaxParseResult result = parseSyntaxDefinition(colorsFor(*spec.value), QStringLiteral("syntax.json"),
                                                           {{QStringLiteral("fuzz"), QStringLiteral("syntax/fuzz.syntax"),
                                                             *spec.value}});
    const auto *parsed = std::get_if<ParsedSyntaxDefinition>(&result);
    if (!parsed || parsed->definition.isEmpty())
        return 0;
    const SyntaxLanguage &language = *parsed->definition.languagesByExtension().first();

    const ScanCancellation cancellation;
    const QList<SyntaxToken> tokens = tokenize(text, language, cancellation);
    qsizetype end = 0;
    for (const SyntaxToken &token : tokens) {
        if (token.start < end || token.length <= 0 || token.end() > text.size())
            abort();
        end = token.end();
    }
    return 0;
}
