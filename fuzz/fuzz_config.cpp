// The configuration reader on arbitrary bytes: a result or an error, never a
// crash, and at most one issue per key.
#include "config/ConfigParser.h"

#include <cstdint>
#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ConfigParseResult result = parseConfig(bytes);
    if (const auto *parsed = std::get_if<ParsedConfig>(&result)) {
        constexpr qsizetype keyCount = 7;
        if (parsed->issues.size() > keyCount)
            abort();
        const RuvoConfig &config = parsed->config;
        if (config.tabWidth < 1 || config.tabWidth > 16 || !(config.fontSize >= 8 && config.fontSize <= 72)
            || config.fontNames.isEmpty())
            abort();
    }
    return 0;
}
