#pragma once

#include "config/RuvoConfig.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace ruvo {

class AppState;

// The text typeset black on white in the configured font at `pointSize`
// (the configured fontSize plays no part), word-wrapped in the column inside
// one-inch margins on pages of the system's paper (systemPaperSize), tab
// stops every tabWidth space widths. At most maxPages pages; text beyond them is left out.
// Nothing when the PDF cannot be made.
inline constexpr int kMaxPlainTextPDFPages = 2000;
std::optional<QByteArray> plainTextPDF(const QString &text, qreal pointSize, const RuvoConfig &config,
                                       int maxPages = kMaxPlainTextPDFPages);

// The Normal PDF command: the document's current text at 12 points in the
// configured font, then the save panel.
void exportPlainTextPDF(const AppState &state, const RuvoConfig &config, QWidget *window = nullptr);

} // namespace ruvo
