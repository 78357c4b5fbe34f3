/*
 * Rasters store rows of 3 bytes per pixel, padded to a multiple of 4 bytes. A copy construction
 * writes only the pages of the source that are not all zeros into new memory, and an assignment
 * between rasters of equal byte size writes over the existing memory. reuse and releaseMemory pass
 * pixel memory in and out for ImageStore's spare list. rasterFromPixels converts rows of 3 or 4
 * channels into this layout.
 */
#include "drawing/raster.h"

#include <algorithm>
#include <cstring>

namespace lumipad {

Rect unite(const Rect& a, const Rect& b) {
    // An empty rectangle is the identity, so an empty start does not pull the union towards (0,
    // 0).
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

std::ptrdiff_t rasterStride(int width) {
    // Rounds 3 × width up to a multiple of 4: width 5 gives 15 bytes, so the stride is 16; width 4
    // gives 12.
    return (static_cast<std::ptrdiff_t>(width) * 3 + 3) / 4 * 4;
}

Raster::Raster(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(rasterStride(width_)),
      pixels_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_)) {}

Raster::Raster(const Raster& other)
    : width_(other.width_),
      height_(other.height_),
      stride_(other.stride_),
      pixels_(other.pixels_.size()) {
    copyIntoZeroed(pixels_.data(), other.pixels_.data(), pixels_.size());
}

Raster& Raster::operator=(const Raster& other) {
    if (this == &other) return *this;
    // With a different byte size, a fresh copy is built and then moved in.
    if (pixels_.size() != other.pixels_.size()) return *this = Raster(other);
    // Memory of the same size is written over, not given back and asked for again.
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    if (!pixels_.empty()) std::memcpy(pixels_.data(), other.pixels_.data(), pixels_.size());
    return *this;
}

void copyIntoZeroed(std::uint8_t* zeroed, const std::uint8_t* from, std::size_t count) {
    constexpr std::size_t kPage = 4096;
    // Works in 4096-byte chunks; the last chunk may be shorter.
    for (std::size_t done = 0; done < count; done += kPage) {
        const std::size_t n = std::min(kPage, count - done);
        // All zero: the first byte is, and every byte equals the one after it.
        const bool zeros = from[done] == 0 && std::memcmp(from + done, from + done + 1, n - 1) == 0;
        if (!zeros) std::memcpy(zeroed + done, from + done, n);
    }
}

Raster Raster::reuse(PixelMemory&& memory, int width, int height, bool clear) {
    Raster r;
    r.width_ = std::max(width, 0);
    r.height_ = std::max(height, 0);
    r.stride_ = rasterStride(r.width_);
    r.pixels_ = std::move(memory);
    const std::size_t size =
        static_cast<std::size_t>(r.stride_) * static_cast<std::size_t>(r.height_);
    // The resized memory keeps the bytes of the previous image unless clear is set.
    r.pixels_.resize(size);
    if (clear) std::memset(r.pixels_.data(), 0, size);
    return r;
}

PixelMemory Raster::releaseMemory() {
    width_ = height_ = 0;
    stride_ = 0;
    return std::move(pixels_);
}

Raster rasterFromPixels(std::span<const std::uint8_t> pixels, int rowLength, int channels,
                        int width, int height) {
    // Anything that cannot be read gives an empty raster.
    if (channels < 3 || channels > 4 || width <= 0 || height <= 0 || width > rowLength) return {};
    const auto rowBytes = static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(channels);
    // Dividing instead of multiplying keeps the check from overflowing: rowLength 10 with 4
    // channels needs 40 bytes a row, so 5 rows need at least 200 bytes.
    if (pixels.size() / rowBytes < static_cast<std::size_t>(height)) return {};
    Raster out(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* to = out.row(y);
        // Only the first three bytes of each pixel are taken, so a fourth channel is dropped.
        for (int x = 0; x < width; ++x, from += channels, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return out;
}

Color Raster::pixel(int x, int y) const {
    // The caller must keep x in [0, width) and y in [0, height).
    const std::uint8_t* p = row(y) + x * 3;
    return rgb(p[0], p[1], p[2]);
}

void Raster::setPixel(int x, int y, Color c) {
    std::uint8_t* p = row(y) + x * 3;
    p[0] = static_cast<std::uint8_t>(red(c));
    p[1] = static_cast<std::uint8_t>(green(c));
    p[2] = static_cast<std::uint8_t>(blue(c));
}

}  // namespace lumipad
