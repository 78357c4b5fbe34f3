/*
 * Turns stored bitmap rows into red, green and blue bytes: row sizes, colour-table lookups, packed
 * indices, the two fixed 16-bit layouts and any other channel masks. maskedLayout checks masks and
 * picks a fixed layout when they match one exactly, so unpackRow reaches unpackMasked only with
 * masks it accepted. Colour-table entries are stored blue, green, red, and come out reversed.
 */
#include "files/bitmap_rows.h"

#include <algorithm>
#include <bit>

#include "files/le_bytes.h"

namespace lumipad {

std::uint64_t usedRowSize(std::int64_t width, int bitsPerPixel) {
    // Bits are rounded up to whole bytes: width 5 at 4 bits is 20 bits, and (20 + 7) / 8 gives 3
    // bytes.
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8;
}

std::uint64_t storedRowSize(std::int64_t width, int bitsPerPixel) {
    // Rounds up to a multiple of four: 3 used bytes give 4, 8 stay 8.
    return (usedRowSize(width, bitsPerPixel) + 3) / 4 * 4;
}

void putTableColor(std::span<const std::uint8_t> palette, unsigned index, std::uint8_t* dst) {
    // Any index past the entries the table holds, on an empty table every index, gives black.
    if (index >= palette.size() / 4) {
        dst[0] = dst[1] = dst[2] = 0;
        return;
    }
    const std::uint8_t* entry = palette.data() + index * 4;
    dst[0] = entry[2];
    dst[1] = entry[1];
    dst[2] = entry[0];
}

unsigned indexAt(const std::uint8_t* packed, int x, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            // Bit 7 of each byte is the leftmost pixel: x 10 reads byte 1, bit 5.
            return (packed[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            // Even x takes the high half of its byte.
            return (x & 1) ? packed[x >> 1] & 0x0fu : packed[x >> 1] >> 4;
        default:
            return packed[x];
    }
}

namespace {

void putPacked16(std::uint8_t* dst, unsigned v, bool sixBitGreen) {
    if (sixBitGreen) {
        // Five-bit channels times 8 reach 248 at most; six-bit green times 4 reaches 252.
        dst[0] = static_cast<std::uint8_t>(((v >> 11) & 31) * 8);
        dst[1] = static_cast<std::uint8_t>(((v >> 5) & 63) * 4);
    } else {
        dst[0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 8);
        dst[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 8);
    }
    dst[2] = static_cast<std::uint8_t>((v & 31) * 8);
}

// One channel of a masked pixel as 8 bits: a narrower one shifted left (five bits times 8, six
// times 4, as the fixed 16-bit layouts do), a wider one keeping its high bits.
struct MaskedChannel {
    std::uint32_t mask;
    int shift;  // to the right, from the mask's lowest bit
    int widen;  // to the left afterwards
    // Mask 0x3e0 (five bits from bit 5) gives shift 5 and widen 3, so 31 becomes 248; mask
    // 0xffc00000 (ten bits) gives shift 24 and widen 0, keeping its top eight bits.
    explicit MaskedChannel(std::uint32_t m)
        : mask(m),
          shift(std::countr_zero(m) + std::max(std::popcount(m) - 8, 0)),
          widen(std::max(8 - std::popcount(m), 0)) {}
    std::uint8_t of(std::uint32_t pixel) const {
        return static_cast<std::uint8_t>(((pixel & mask) >> shift) << widen);
    }
};

bool oneRun(std::uint32_t mask) {
    // Moved down to bit 0, one run is all ones, and adding 1 to all ones clears every set bit:
    // 0b111 & 0b1000 is 0, but 0b101 & 0b110 is not.
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

void unpackMasked(const RowFormat& format, const std::uint8_t* src, int width, std::uint8_t* dst,
                  int step) {
    const MaskedChannel red(format.masks.red), green(format.masks.green), blue(format.masks.blue);
    // 32-bit pixels take four little-endian bytes, all others two.
    const bool wide = format.bitsPerPixel == 32;
    const int bytes = wide ? 4 : 2;
    for (int x = 0; x < width; ++x, src += bytes, dst += step) {
        const std::uint32_t v = wide ? le32(src) : le16(src);
        dst[0] = red.of(v);
        dst[1] = green.of(v);
        dst[2] = blue.of(v);
    }
}

}  // namespace

std::optional<ChannelMasks> masksStoredAt(std::uint32_t headerSize, const ByteSource& source,
                                          std::uint64_t at) {
    switch (headerSize) {
        case 40:
        case 52:
        case 56:
        case 108:
        case 124:
            break;
        default:
            return std::nullopt;
    }
    std::uint8_t m[kStoredMasksSize];
    // A source that ends before the twelve bytes gives no masks at all, never part of them.
    if (!source.read(at, m)) return std::nullopt;
    return ChannelMasks{le32(m), le32(m + 4), le32(m + 8)};
}

std::optional<RowLayout> maskedLayout(const ChannelMasks& masks, int bitsPerPixel) {
    const std::uint32_t r = masks.red, g = masks.green, b = masks.blue;
    const std::uint32_t pixelBits =
        bitsPerPixel == 32 ? 0xffffffffu : (std::uint32_t{1} << bitsPerPixel) - 1;
    for (const std::uint32_t m : {r, g, b})
        if (m == 0 || !oneRun(m) || (m & ~pixelBits) != 0) return std::nullopt;
    if ((r & g) != 0 || (r & b) != 0 || (g & b) != 0) return std::nullopt;
    // Only these exact masks take the fixed loops; 5-6-5 masks on 32-bit pixels, for instance,
    // stay Masked.
    if (bitsPerPixel == 16 && b == 0x1f && g == 0x3e0 && r == 0x7c00) return RowLayout::Rgb555;
    if (bitsPerPixel == 16 && b == 0x1f && g == 0x7e0 && r == 0xf800) return RowLayout::Rgb565;
    if (bitsPerPixel == 32 && b == 0xff && g == 0xff00 && r == 0xff0000) return RowLayout::Bgrx;
    return RowLayout::Masked;
}

void unpackRow(const RowFormat& format, const std::uint8_t* src, int width, std::uint8_t* dst,
               int step) {
    switch (format.layout) {
        case RowLayout::Indexed:
            // src stays put; indexAt finds each pixel's bits from x.
            for (int x = 0; x < width; ++x, dst += step)
                putTableColor(format.palette, indexAt(src, x, format.bitsPerPixel), dst);
            break;
        case RowLayout::Rgb555:
        case RowLayout::Rgb565:
            for (int x = 0; x < width; ++x, src += 2, dst += step)
                putPacked16(dst, le16(src), format.layout == RowLayout::Rgb565);
            break;
        case RowLayout::Masked:
            unpackMasked(format, src, width, dst, step);
            break;
        case RowLayout::Bgr:
        case RowLayout::Bgrx: {
            // Bgrx steps four bytes, so its fourth byte is never read.
            const int bytes = format.layout == RowLayout::Bgr ? 3 : 4;
            for (int x = 0; x < width; ++x, src += bytes, dst += step) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
            break;
        }
    }
}

}  // namespace lumipad
