/*
 * Turns a decoded Picture into what the canvas shows. isWellFormed first rejects a picture whose
 * size, channel count and byte count disagree. The top-left part, clipped to kPictureSize on each
 * side, then goes through rasterFromPixels. When asked for, and only for four-channel pictures,
 * opacityOf copies the alpha bytes of that same clipped part. A nullopt result means nothing was
 * built.
 */
#include "app/canvas_picture.h"

#include <algorithm>
#include <cstddef>

namespace lumipad {

namespace {

// Products are taken in std::size_t so that a large claimed size is compared as a whole, not
// wrapped in int. A 3 × 2 picture with 3 channels needs exactly 18 bytes; 17 or 19 are refused.
bool isWellFormed(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    if (picture.channels != 3 && picture.channels != 4) return false;
    const auto expected = static_cast<std::size_t>(picture.width) *
                          static_cast<std::size_t>(picture.height) *
                          static_cast<std::size_t>(picture.channels);
    return picture.pixels.size() == expected;
}

// The alpha bytes of the top-left width × height pixels of a four-channel picture, row by row.
std::vector<std::uint8_t> opacityOf(const Picture& picture, int width, int height) {
    std::vector<std::uint8_t> opacity;
    opacity.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Each row is as long as the full picture, not the clipped width, so rows start at their true
    // offsets. With a width of 600, row 1 begins at byte 2400 and its first alpha byte is at 2403.
    const auto rowBytes = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* alpha =
            picture.pixels.data() + static_cast<std::size_t>(y) * rowBytes + 3;
        for (int x = 0; x < width; ++x, alpha += 4) opacity.push_back(*alpha);
    }
    return opacity;
}

}  // namespace

std::optional<CanvasPicture> toCanvasPicture(const Picture& picture, bool withOpacity) {
    if (!isWellFormed(picture)) return std::nullopt;
    // A 600 × 300 picture becomes 480 × 300; smaller sides are kept as they are.
    const int width = std::min(picture.width, kPictureSize);
    const int height = std::min(picture.height, kPictureSize);
    CanvasPicture out{
        rasterFromPixels(picture.pixels, picture.width, picture.channels, width, height), {}};
    // opacityOf steps four bytes per pixel, so it is only called for a picture with four channels.
    if (withOpacity && picture.channels == 4) out.opacity = opacityOf(picture, width, height);
    return out;
}

}  // namespace lumipad
