/*
 * Picks a language by the text after the last dot of the file name, which must be lowercased to
 * match the keys.
 */
#include "syntax/SyntaxDefinition.h"

namespace ruvo {

SyntaxDefinition::SyntaxDefinition(LanguageMap languagesByExtension)
    : m_languagesByExtension(std::move(languagesByExtension))
{
}

std::shared_ptr<const SyntaxLanguage>
SyntaxDefinition::languageFor(const std::optional<QUrl> &location) const
{
    if (!location || location->isEmpty() || isEmpty())
        return nullptr;
    const QString fileName = location->fileName();
    // "a.tar.gz" gives "gz" and ".bashrc" gives "bashrc", while "name." leaves an empty extension
    // and finds no language.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return nullptr;
    const QString extension = fileName.sliced(dot + 1).toLower();
    if (extension.isEmpty())
        return nullptr;
    return m_languagesByExtension.value(extension);
}

} // namespace ruvo
