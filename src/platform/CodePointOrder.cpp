/*
 * Compares through ICU with code point order switched on: U+FF5E sorts before U+1F600, although
 * 0xFF5E exceeds its first unit 0xD83D.
 */
#include "platform/CodePointOrder.h"

#include <unicode/ustring.h>

namespace ruvo {

bool codePointLess(const QString &a, const QString &b)
{
    return u_strCompare(reinterpret_cast<const UChar *>(a.constData()), int32_t(a.size()),
                        reinterpret_cast<const UChar *>(b.constData()), int32_t(b.size()), true)
           < 0;
}

} // namespace ruvo
