#pragma once

#include <QString>

namespace ruvo {

// Orders strings by Unicode code point. QString's own operator< compares
// UTF-16 units, which puts U+E000…U+FFFF after supplementary characters.
bool codePointLess(const QString &a, const QString &b);

} // namespace ruvo
