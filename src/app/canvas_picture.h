// What of a decoded picture reaches the canvas: its top-left part of at most 480 × 480 pixels,
// with or without its transparency.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/raster.h"
#include "files/picture.h"

namespace lumipad {

struct CanvasPicture {
    Raster colours;
    // One opacity per pixel of `colours`; empty means "copy the colours".
    std::vector<std::uint8_t> opacity;
};

// nullopt for a picture whose size and pixel data do not agree. The opacity is kept only when
// `withOpacity` is set and the picture has an alpha channel.
std::optional<CanvasPicture> toCanvasPicture(const Picture& picture, bool withOpacity);

}  // namespace lumipad
