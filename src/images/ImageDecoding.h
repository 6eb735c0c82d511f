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

} // namespace ruvo
