#pragma once

#include "platform/ConfigError.h"
#include "config/RuvoConfig.h"
#include "platform/Json5.h"

#include <QByteArray>
#include <QStringList>

#include <variant>

namespace ruvo {

// A configuration that could be read: every rejected value is at its default
// and has one message in issues, in the fixed key order.
struct ParsedConfig {
    RuvoConfig config;
    QStringList issues;
};

// Json5Error: the bytes are not UTF-8 JSON5 text (its description() says what
// and where). ConfigError: the top level is not an object.
using ConfigParseResult = std::variant<ParsedConfig, Json5Error, ConfigError>;

// Reads the whole content of ruvo-config.json. Only unreadable text and a
// top level other than an object fail; every other problem is an issue.
ConfigParseResult parseConfig(const QByteArray &bytes);

} // namespace ruvo
