// The JSON5 reader on arbitrary bytes: it must never crash, and what it says
// about an error must be one line that points inside the text.
#include "platform/Json5.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace ruvo;

namespace {

bool hasLineBreak(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Json5Result result = parseJson5Utf8(bytes);
    if (result.value)
        return 0;

    const Json5Error &error = result.error;
    if (error.line < 1 || error.column < 1 || error.line > bytes.size() + 1 || error.column > bytes.size() + 1)
        abort();
    // The description is quoted inside a one-line message of the configuration alert.
    if (hasLineBreak(error.description()))
        abort();
    return 0;
}
