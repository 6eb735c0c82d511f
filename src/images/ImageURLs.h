#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ruvo {

// The string every lookup of a fetched image goes by: the URL with "." and
// ".." segments removed, fully encoded, so "img.png" and "./img.png" under
// one folder (or "ü.png" and "%C3%BC.png") are one image.
QString imageKey(const QUrl &url);

// Per match of the expression in the text, capture groups 1 and up joined by
// U+0001; a group that did not take part gives an empty string.
QStringList captureGroups(const QRegularExpression &expression, const QString &text);

// "[label]: destination" lines: lower-cased label → destination. A later
// definition of a label replaces an earlier one.
QHash<QString, QString> referenceDefinitions(const QString &text);

// A source as written resolved against the document's folder, or nothing
// when it does not become an absolute URL (a relative source without a base).
std::optional<QUrl> resolveImageSource(const QString &source, const std::optional<QUrl> &baseFolder);

// The absolute URLs of the images a Markdown text refers to: inline images,
// then raw HTML <img> sources, then reference images, each image once, in
// order of first appearance. `baseFolder` is the document's folder; without
// it relative sources are dropped.
QList<QUrl> extractImageURLs(const QString &markdown, const std::optional<QUrl> &baseFolder);

} // namespace ruvo
