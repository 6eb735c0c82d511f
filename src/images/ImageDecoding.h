#pragma once

#include "images/ImageSession.h"
#include "images/MarkdownImageProvider.h"

#include <QByteArray>

#include <optional>

namespace ruvo {

// The image in the bytes, shown one point per pixel. An image wider than
// kMaxImagePixelWidth is decoded straight to that width and keeps its full
// size in points. Nothing when the bytes hold no image or it would exceed
// the limits. Safe on any thread.
std::optional<MarkdownImage> decodeImage(const QByteArray &bytes, const ImageLoadLimits &limits = {});

inline constexpr int kMaxImagePixelWidth = 1200;

// Whether Qt's SVG renderer draws the drawing as written: it ignores masks
// and filters, so a drawing that uses them would show as a wrong picture.
// True for bytes that are not SVG.
bool drawsFaithfully(const QByteArray &bytes);

} // namespace ruvo
