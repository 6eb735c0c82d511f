#pragma once

#include <QPageSize>
#include <QString>

#include <optional>

namespace ruvo {

// The paper both PDF exports print on. On Linux it is the system's: the
// paper libpaper names (the PAPERSIZE variable, the file PAPERCONF names, or
// /etc/papersize), else the one the LC_PAPER locale measures, else US Letter.
// macOS uses US Letter.
QPageSize systemPaperSize();

// A paper name as libpaper writes it ("a4", "Letter", "legal"); nothing for
// a name it does not know.
std::optional<QPageSize> paperSizeNamed(const QString &name);

// The first paper name of a libpaper configuration file, skipping comments
// and blank lines.
QString paperNameInConfiguration(const QByteArray &contents);

} // namespace ruvo
