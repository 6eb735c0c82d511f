#pragma once

#include "syntax/SyntaxLanguage.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace ruvo {

// The highlighting languages by file extension. The default (empty)
// definition highlights nothing; it is the initial value and the fallback.
class SyntaxDefinition {
public:
    using LanguageMap = QMap<QString, std::shared_ptr<const SyntaxLanguage>>;

    SyntaxDefinition() = default;
    // Keys are lowercase extensions without a leading dot.
    explicit SyntaxDefinition(LanguageMap languagesByExtension);

    const LanguageMap &languagesByExtension() const { return m_languagesByExtension; }
    bool isEmpty() const { return m_languagesByExtension.isEmpty(); }

    // The language for a document's file by its last extension, lowercased;
    // none for an unsaved document (no location) or a name without extension.
    std::shared_ptr<const SyntaxLanguage> languageFor(const std::optional<QUrl> &location) const;

private:
    LanguageMap m_languagesByExtension;
};

} // namespace ruvo
