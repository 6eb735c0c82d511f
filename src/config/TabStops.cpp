#include "config/TabStops.h"

#include <QFontMetricsF>

#include <algorithm>

namespace ruvo {

qreal tabInterval(qreal spaceWidth, int tabWidth)
{
    return std::max<qreal>(1, spaceWidth * tabWidth);
}

qreal tabStopDistance(const QFont &font, int tabWidth)
{
    // Floating metrics: integer ones round the space and drift over a line of tabs.
    return tabInterval(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')), tabWidth);
}

QTextOption tabParagraphStyle(const QFont &font, const RuvoConfig &config)
{
    QTextOption option;
    option.setTabs({});
    option.setTabStopDistance(tabStopDistance(font, config.tabWidth));
    return option;
}

} // namespace ruvo
