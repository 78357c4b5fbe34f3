// A 24-bit RGB pixel surface: the canvas, the numbered images and the history snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <vector>

namespace lumipad {

// 0x00BBGGRR: red in the lowest byte. The top byte never reaches a pixel.
using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b) {
    return static_cast<Color>(r & 0xff) | static_cast<Color>(g & 0xff) << 8 |
           static_cast<Color>(b & 0xff) << 16;
}
constexpr int red(Color c) { return static_cast<int>(c & 0xff); }
constexpr int green(Color c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr int blue(Color c) { return static_cast<int>((c >> 16) & 0xff); }

// The picture is always this many pixels wide and high, whatever the screen; it is never scaled.
constexpr int kPictureSize = 480;

constexpr Color kBlack = 0;
constexpr Color kWhite = rgb(255, 255, 255);

// Half-open pixel rectangle [x0, x1) × [y0, y1); used to report which part of a target changed.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Smallest rectangle holding both; an empty side does not count.
Rect unite(const Rect& a, const Rect& b);

// Pixel memory that comes zeroed from the system (calloc), so that a new raster is black without
// a single write: its pages are touched only once something is drawn there. A 480 × 480 buffer
// is 169 pages, and touching them is most of what a fresh raster costs.
template <class T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        void* memory = std::calloc(n, sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }
    // A new element is left as it is, not value-initialised: fresh memory is zero already, and
    // memory that is reused is cleared or wholly written by its new owner (Raster::reuse).
    template <class U>
    void construct(U* element) noexcept {
        ::new (static_cast<void*>(element)) U;
    }

    template <class U>
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator<U>&) {
        return true;
    }
};
using PixelMemory = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// Rows are R, G, B bytes per pixel, padded to a multiple of four bytes so that toolkit images
// can wrap the memory directly. Every pixel starts black.
class Raster {
  public:
    Raster() = default;
    Raster(int width, int height);
    // A copy leaves the pages that would hold only zeros untouched (copyIntoZeroed).
    Raster(const Raster& other);
    Raster& operator=(const Raster& other);
    Raster(Raster&&) noexcept = default;
    Raster& operator=(Raster&&) noexcept = default;

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return stride_; }
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    std::uint8_t* row(int y) { return pixels_.data() + y * stride_; }
    const std::uint8_t* row(int y) const { return pixels_.data() + y * stride_; }
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::size_t byteSize() const { return pixels_.size(); }

    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);

    // Takes the pixel memory of a raster that is dropped, so that a new one of the same size
    // needs no fresh pages from the system. Black unless `clear` is false, when the caller
    // writes every pixel itself.
    static Raster reuse(PixelMemory&& memory, int width, int height, bool clear = true);
    PixelMemory releaseMemory();

  private:
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
    PixelMemory pixels_;
};

std::ptrdiff_t rasterStride(int width);

// Copies `count` bytes into memory that is still all zero, as it comes from the system, leaving
// out each page's worth that would only be zeros: a page never written is never given to the
// program. A copy of a mostly black picture then costs little memory and little time.
void copyIntoZeroed(std::uint8_t* zeroed, const std::uint8_t* from, std::size_t count);

// A width × height raster of the top-left pixels of unpadded rows, `rowLength` pixels of
// `channels` bytes each (3: red, green, blue; 4: the same and an alpha byte, which is not kept).
// An empty raster when the rows do not hold that many pixels.
Raster rasterFromPixels(std::span<const std::uint8_t> pixels, int rowLength, int channels,
                        int width, int height);

}  // namespace lumipad
