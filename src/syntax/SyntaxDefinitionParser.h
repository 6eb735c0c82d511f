#pragma once

#include "platform/ConfigError.h"
#include "platform/Json5.h"
#include "syntax/LanguageFile.h"
#include "syntax/SyntaxDefinition.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace ruvo {

// A syntax file that could be used. Every skipped colour, rule or language
// and every disputed extension has one message in issues, in the order:
// colours by name, languages of the syntax file by name, language files by
// name, disputed extensions.
struct ParsedSyntaxDefinition {
    SyntaxDefinition definition;
    QStringList issues;
};

// Json5Error: the bytes are not UTF-8 JSON5 text. ConfigError: the top level
// is not an object. Nothing else fails the file as a whole.
using SyntaxParseResult = std::variant<ParsedSyntaxDefinition, Json5Error, ConfigError>;

// Builds the highlighting languages from the syntax file's bytes (label: its
// last path component, as shown in messages) and the language files found
// beside it. A language file wins over a language of the same name defined
// inside the syntax file.
SyntaxParseResult parseSyntaxDefinition(const QByteArray &bytes, const QString &label,
                                        const QList<LanguageFile> &languageFiles);

} // namespace ruvo
