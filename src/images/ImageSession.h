#pragma once

#include <QtGlobal>

class QNetworkAccessManager;

namespace ruvo {

// What one image fetched for an export may cost before it counts as failed.
struct ImageLoadLimits {
    // No data for this long ends the request.
    int transferTimeoutMs = 15'000;
    // Nor may the whole request take longer than this.
    int totalTimeoutMs = 30'000;
    // A larger response (or image file) is never read to its end.
    qint64 maxBytes = qint64(64) << 20;
    // Nor is an image decoded to more pixels than this (after shrinking wide ones).
    qint64 maxDecodedPixels = qint64(32) << 20;
};

// The one network access manager of every image fetch (preview and export), created on
// first use on the main thread: no cache, no cookies, no stored credentials.
QNetworkAccessManager &imageSession();

} // namespace ruvo
