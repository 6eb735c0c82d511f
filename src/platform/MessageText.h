#pragma once

#include <QString>
#include <QStringView>

namespace ruvo {

// Pieces of the messages ruvo shows, so every alert and issue words them alike.

// A value as messages show it, whole when it is short; a longer one keeps
// its start and its end around an ellipsis (names, paths, colours and
// excerpts come from files and may be any length).
QString shortened(QStringView text);

// A value as messages quote it: shortened, between typographic quotation marks.
QString quoted(QStringView text);

// A reason given by the system as one sentence: with a final full stop.
QString sentence(const QString &reason);

// The system's own words for an errno value, as one sentence
// ("No space left on device.").
QString systemReason(int errorNumber);

} // namespace ruvo
