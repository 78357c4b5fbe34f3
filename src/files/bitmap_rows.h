// Pixel data as bitmaps store it, shared by BMP files and bitmap icon entries: rows padded to
// four bytes, colour tables of blue, green, red and an unused byte, and the run-length forms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "files/byte_source.h"

namespace lumipad {

enum class RowLayout {
    Indexed,  // 1, 4 or 8 bits of colour-table index, most significant bits leftmost
    Rgb555,   // 16 bits: blue 0-4, green 5-9, red 10-14
    Rgb565,   // 16 bits: blue 0-4, green 5-10, red 11-15
    Bgr,      // 24 bits
    Bgrx,     // 32 bits, the fourth byte not colour
    Masked,   // 16 or 32 bits, each colour where its mask says
};

// Where red, green and blue lie in a 16- or 32-bit pixel, as bit-field bitmaps store them.
struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

// The bytes of the red, green and blue masks that a bit-field bitmap stores.
inline constexpr std::size_t kStoredMasksSize = 12;

// The masks a bit-field bitmap stores at byte 40 of its information header: after the end of a
// 40-byte header, inside the 52-, 56-, 108- and 124-byte ones. Read from `source` at `at`, where
// that byte 40 lies; nothing when a header of `headerSize` bytes has no masks there, or the
// source ends before them.
std::optional<ChannelMasks> masksStoredAt(std::uint32_t headerSize, const ByteSource& source,
                                          std::uint64_t at);

// How to read bitsPerPixel (16 or 32) pixels with these masks: a fixed layout when the masks are
// its own, else Masked; nothing when a mask is zero, is not one run of bits, overlaps another or
// reaches past the pixel.
std::optional<RowLayout> maskedLayout(const ChannelMasks& masks, int bitsPerPixel);

struct RowFormat {
    RowLayout layout = RowLayout::Bgr;
    int bitsPerPixel = 24;
    // Four bytes per entry. An index past its end gives black: files may carry short tables.
    std::span<const std::uint8_t> palette;
    // For Masked: usable masks, as maskedLayout judged them.
    ChannelMasks masks;
};

// The bytes one stored row takes, padded to four; exact in 64 bits for any 32-bit width.
std::uint64_t storedRowSize(std::int64_t width, int bitsPerPixel);
// The bytes that hold a row's pixels, without the padding.
std::uint64_t usedRowSize(std::int64_t width, int bitsPerPixel);

// Red, green and blue of `width` pixels into dst, `step` bytes from one pixel to the next.
// src must hold usedRowSize(width, bitsPerPixel) bytes.
void unpackRow(const RowFormat& format, const std::uint8_t* src, int width, std::uint8_t* dst,
               int step);

// Entry x of packed 1-, 4- or 8-bit values (colour-table indices, mask bits), the most
// significant bits leftmost.
unsigned indexAt(const std::uint8_t* packed, int x, int bitsPerPixel);

// Colour `index` of a four-byte-per-entry table as red, green, blue into dst.
void putTableColor(std::span<const std::uint8_t> palette, unsigned index, std::uint8_t* dst);

// Run-length data (bitsPerPixel 8: RLE8, 4: RLE4) of a width × height picture, read to its end
// from `data`; the shown part is drawn into `rgb`, a black shown.width × shown.height RGB
// picture. Stored row 0 is the bottom row when `bottomUp`. Runs and jumps past a row's end are
// clipped; a jump past the last row ends the picture. False when the data stops before an end
// of picture.
struct ShownPart {
    int width = 0;
    int height = 0;
    std::uint8_t* rgb = nullptr;
};
bool decodeRunLengths(SourceReader& data, int bitsPerPixel, std::span<const std::uint8_t> palette,
                      int width, int height, bool bottomUp, const ShownPart& shown);

}  // namespace lumipad
