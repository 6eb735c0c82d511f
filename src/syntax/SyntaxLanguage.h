#pragma once

#include "syntax/SyntaxRule.h"

#include <QList>
#include <QString>

namespace ruvo {

// A highlighting language. Built once and then shared, immutable, through
// std::shared_ptr<const SyntaxLanguage> by the definition, every editor and
// the background scan; editors tell languages apart by identity.
struct SyntaxLanguage {
    QString name;
    QList<SyntaxRule> rules; // in file order, without the rules that were skipped
};

} // namespace ruvo
