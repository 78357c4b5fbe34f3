#include "app/canvas_picture.h"

#include <algorithm>
#include <cstddef>

namespace lumipad {

namespace {

bool isWellFormed(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    if (picture.channels != 3 && picture.channels != 4) return false;
    const auto expected = static_cast<std::size_t>(picture.width) *
                          static_cast<std::size_t>(picture.height) *
                          static_cast<std::size_t>(picture.channels);
    return picture.pixels.size() == expected;
}

}  // namespace

std::optional<CanvasPicture> toCanvasPicture(const Picture& picture, bool withOpacity) {
    if (!isWellFormed(picture)) return std::nullopt;
    const int width = std::min(picture.width, kPictureSize);
    const int height = std::min(picture.height, kPictureSize);
    const bool blends = withOpacity && picture.channels == 4;
    CanvasPicture out{Raster(width, height), {}};
    if (blends) out.opacity.resize(static_cast<std::size_t>(width) * height);
    const auto sourceStride = static_cast<std::size_t>(picture.width) * picture.channels;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = picture.pixels.data() + y * sourceStride;
        std::uint8_t* to = out.colours.row(y);
        for (int x = 0; x < width; ++x, from += picture.channels, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            if (blends) out.opacity[static_cast<std::size_t>(y) * width + x] = from[3];
        }
    }
    return out;
}

}  // namespace lumipad
