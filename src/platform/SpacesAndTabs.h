#pragma once

#include <QStringView>

namespace ruvo {

// `text` without the spaces and tabs at either end. Unlike QString::trimmed,
// line breaks and other white space are kept.
QStringView trimSpacesAndTabs(QStringView text);

} // namespace ruvo
