// The one place a decoder's picture is allocated, after its size has passed the limits. Only the
// part that can be shown is held, whatever size the file states.
#include <algorithm>
#include <cstdint>
#include <new>

#include "files/codecs.h"

namespace lumipad {

bool withinLimits(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
           width <= limits.maxPixels / height;
}

Decoded makePicture(std::int64_t width, std::int64_t height, int channels,
                    const DecodeLimits& limits) {
    if (width <= 0 || height <= 0) return DecodeError::BadSize;
    if (!withinLimits(width, height, limits)) return DecodeError::TooLarge;
    try {
        Picture picture;
        picture.width = static_cast<int>(std::min<std::int64_t>(width, kShownSide));
        picture.height = static_cast<int>(std::min<std::int64_t>(height, kShownSide));
        picture.channels = channels;
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height *
                              static_cast<std::size_t>(channels));
        return picture;
    } catch (const std::bad_alloc&) {
        return DecodeError::OutOfMemory;
    }
}

}  // namespace lumipad
