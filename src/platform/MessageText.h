#pragma once

#include <QString>
#include <QStringView>

namespace ruvo {

// Pieces of the messages ruvo shows, so every alert and issue words them alike.

// A name as messages show it: between typographic quotation marks.
QString quoted(QStringView text);

// A reason given by the system as one sentence: with a final full stop.
QString sentence(const QString &reason);

} // namespace ruvo
