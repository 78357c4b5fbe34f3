/*
 * Builds the sample picture files the tests share, each named by its format and size: BMP, PNG,
 * JPEG and icon files. Most are made by the test-side writers, while the two encode calls use the
 * program's own encoders. The helpers for bit-field bitmaps, the 12-byte-header bitmap and the
 * bit-field icon also fill `pixels` with what a decoder should give, top row first. They fill
 * three bytes a pixel, or four with alpha for the icon. The last three files are large and are the
 * only ones passed a trailing `true`.
 */
#include "support/sample_files.h"

#include <algorithm>
#include <bit>

#include "files/codecs.h"

namespace lumipad::test {

namespace {

// Byte i is i * step cut to eight bits; every call below stays under 256, e.g. greyRamp(36, 7)
// ends at 245.
Bytes greyRamp(int count, int step) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(i * step));
    return out;
}

// Four bytes an entry as a BMP colour table stores them: blue i*40, green 255 - i*30, red i*17,
// then a zero; entry 5 is blue 200, green 105, red 85.
Bytes bgrTable(int entries) {
    Bytes out;
    for (int i = 0; i < entries; ++i)
        append(out, {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i * 30),
                     static_cast<std::uint8_t>(i * 17), 0});
    return out;
}

// A channel kept in `mask`: its high bits, as many as the mask has.
std::uint32_t packChannel(std::uint8_t value, std::uint32_t mask) {
    // Drops the low 8 - bits bits and moves the rest up to the mask's lowest set bit: 203 in mask
    // 0x7c00 (five bits from bit 10) gives 25 << 10 = 0x6400. The mask must be one unbroken run of
    // bits.
    const int bits = std::popcount(mask);
    return (std::uint32_t{value} >> (8 - bits)) << std::countr_zero(mask);
}

// The expected sample keeps the same high bits with the dropped ones zero, so 203 in a five-bit
// mask becomes 200.
std::uint8_t keptBits(std::uint8_t value, std::uint32_t mask) {
    const int bits = std::popcount(mask);
    return static_cast<std::uint8_t>(value >> (8 - bits) << (8 - bits));
}

// Pseudo-random pixels in a 16- or 32-bit bit-field bitmap; masks red, green, blue (and alpha,
// set in every pixel), none wider than 8 bits.
SampleFile bitFieldBmp(const char* name, const Raster& picture, std::uint16_t bitsPerPixel,
                       std::vector<std::uint32_t> masks, std::uint32_t infoSize = 40) {
    // Two or four bytes a pixel, rows padded to four bytes: 5 pixels at 16 bits take 10 bytes,
    // stored as 12.
    const int bytes = bitsPerPixel / 8;
    const std::size_t rowSize = (picture.width() * bytes + 3) / 4 * 4;
    SampleFile sample{name, {}};
    Bytes stored(rowSize * picture.height(), 0);
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* rgb = picture.row(y);
        // Stored bottom row first, as a positive height needs, while the expected pixels are
        // collected top row first.
        std::uint8_t* out = stored.data() + rowSize * (picture.height() - 1 - y);
        for (int x = 0; x < picture.width(); ++x, rgb += 3, out += bytes) {
            // Starting from the alpha mask itself sets every alpha bit in every pixel.
            std::uint32_t v = masks.size() > 3 ? masks[3] : 0;
            for (int c = 0; c < 3; ++c) {
                // Masks 0, 1 and 2 take the picture's red, green and blue in that order.
                v |= packChannel(rgb[c], masks[c]);
                sample.pixels.push_back(keptBits(rgb[c], masks[c]));
            }
            // Low byte first: 0x6400 at 16 bits is stored as 00 64.
            for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    // Compression 6 declares bit fields with an alpha mask, 3 bit fields without one.
    sample.bytes = makeBmp({.width = picture.width(),
                            .height = picture.height(),
                            .bitsPerPixel = bitsPerPixel,
                            .compression = masks.size() > 3 ? 6u : 3u,
                            .infoSize = infoSize,
                            .masks = masks,
                            .pixels = stored});
    return sample;
}

// An 8-bit bitmap with the 12-byte header and its three-byte colour entries.
SampleFile os2Bmp(const char* name, int width, int height) {
    // (x*5 + y*3) % 6 picks one of the six entries: x = 1, y = 2 gives index 5.
    const Bytes table = bgrTable(6);
    SampleFile sample{name, {}};
    // One byte a pixel: a 7-pixel row is padded to 8 bytes.
    const std::size_t rowSize = (width + 3) / 4 * 4;
    Bytes stored(rowSize * height, 0);
    Bytes shortTable;
    // Keeps blue, green and red of each four-byte entry and drops the zero byte.
    for (std::size_t i = 0; i < table.size(); i += 4)
        shortTable.insert(shortTable.end(), table.begin() + i, table.begin() + i + 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = (x * 5 + y * 3) % 6;
            stored[rowSize * (height - 1 - y) + x] = static_cast<std::uint8_t>(index);
            // The expected red, green, blue are entry bytes 2, 1 and 0.
            append(sample.pixels, {table[index * 4 + 2], table[index * 4 + 1], table[index * 4]});
        }
    sample.bytes = makeBmp({.width = width,
                            .height = height,
                            .bitsPerPixel = 8,
                            .infoSize = 12,
                            .colorTable = shortTable,
                            .pixels = stored});
    return sample;
}

// A 2 × 2 icon whose 32-bit entry stores red, green, blue, alpha from the low byte up.
SampleFile bitFieldIcon(const char* name) {
    SampleFile sample{name, {}};
    Bytes masks;
    // The masks take the colour table's place right after the header: red in the lowest byte, then
    // green, then blue, leaving the top byte for alpha.
    for (const std::uint32_t m : {0xffu, 0xff00u, 0xff0000u}) appendLe32(masks, m);
    Bytes rows(16);
    // Alphas 255, 128, 0 and 1: full, half, none and almost none.
    const std::uint8_t rgba[4][4] = {
        {10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 0}, {100, 110, 120, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const std::uint8_t* p = rgba[y * 2 + x];
            std::uint8_t* out = rows.data() + ((1 - y) * 2 + x) * 4;  // bottom row first
            std::copy_n(p, 4, out);
            append(sample.pixels, {p[0], p[1], p[2], p[3]});
        }
    // Two mask rows of one bit a pixel, each padded to four bytes, all zero.
    Bytes image = iconBitmap(2, 2, 32, masks, rows, Bytes(8, 0));
    // Offsets 16 and 32 of the 40-byte header hold the compression and the count of colours used.
    putLe32(image, 16, 3);  // compression: bit fields
    putLe32(image, 32, 0);  // no colour table
    sample.bytes = makeIcon({{.width = 2, .height = 2, .bitsPerPixel = 32, .image = image}});
    return sample;
}

}  // namespace

std::vector<SampleFile> sampleFiles() {
    std::vector<SampleFile> files;
    // The dereference takes the encoder's success for granted; no expected pixels are given.
    files.push_back({"rgb-5x4.bmp", *encodeBmp(noiseRaster(5, 4, 1))});
    // Two 4-bit indices a byte, rows padded to four bytes: the row 01 23 40 gives indices 0 to 4
    // and an unused nibble.
    files.push_back({"indexed-4bit-5x3.bmp", makeBmp({.width = 5,
                                                      .height = 3,
                                                      .bitsPerPixel = 4,
                                                      .colorTable = bgrTable(6),
                                                      .pixels = {0x01, 0x23, 0x40, 0, 0x54, 0x32,
                                                                 0x10, 0, 0x11, 0x22, 0x30, 0}})});
    // A negative height stores the top row first; 3 pixels at 16 bits take 6 bytes, padded to 8.
    // The first row's words 0x001f, 0x07e0, 0xf800 each fill one of the 5-6-5 fields.
    files.push_back(
        {"top-down-565-3x2.bmp", makeBmp({.width = 3,
                                          .height = -2,
                                          .bitsPerPixel = 16,
                                          .compression = 3,
                                          .pixels = {0x1f, 0, 0xe0, 0x07, 0, 0xf8, 0, 0, 0xff, 0xff,
                                                     0x21, 0x84, 0x10, 0x42, 0, 0}})});
    files.push_back(
        bitFieldBmp("bitfields-555-5x3.bmp", noiseRaster(5, 3, 3), 16, {0x7c00, 0x3e0, 0x1f}));
    // Red, green and blue in the top three bytes, the low byte unused.
    files.push_back(bitFieldBmp("bitfields-xbgr-4x3.bmp", noiseRaster(4, 3, 4), 32,
                                {0xff000000, 0xff0000, 0xff00}));
    // With an alpha mask and a 108-byte header, the masks sit inside the header and compression is
    // 6.
    files.push_back(bitFieldBmp("bitfields-4444-v4-3x3.bmp", noiseRaster(3, 3, 5), 16,
                                {0xf00, 0xf0, 0xf, 0xf000}, 108));
    files.push_back(os2Bmp("os2-8bit-7x3.bmp", 7, 3));
    // The stream reads: 3 of index 1; an absolute run 2, 3, 1 padded to even length; end of line;
    // a delta of 2 across and 1 down, which skips row 1; 4 of index 3 at x 2 to 5; end of line; 6
    // of index 2; end of bitmap.
    files.push_back({"rle8-6x4.bmp", makeBmp({.width = 6,
                                              .height = 4,
                                              .bitsPerPixel = 8,
                                              .compression = 1,
                                              .colorTable = bgrTable(4),
                                              .pixels = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0,
                                                         2, 2, 1, 4, 3, 0, 0, 6, 2, 0, 1}})});
    // The stream reads: 4 pixels alternating 1, 2; an absolute run of 3 nibbles 3, 1, 2, filling
    // row 0's 7 pixels; end of line; an absolute run of 5 nibbles 0, 1, 2, 3, 0 padded to four
    // bytes; end of bitmap, leaving row 1's last two pixels unset.
    files.push_back({"rle4-7x2.bmp", makeBmp({.width = 7,
                                              .height = 2,
                                              .bitsPerPixel = 4,
                                              .compression = 2,
                                              .colorTable = bgrTable(4),
                                              .pixels = {4, 0x12, 0, 3, 0x31, 0x20, 0, 0, 0, 5,
                                                         0x01, 0x23, 0x00, 0, 0, 1}})});
    files.push_back({"rgb-6x5.png", *encodePng(noiseRaster(6, 5, 2))});

    // Four bits an index: a 9-pixel row takes 5 bytes and 7 rows take 35. tRNS gives the first
    // three entries alpha 255, 0 and 128.
    PngFixture palette{.width = 9,
                       .height = 7,
                       .colorType = 3,
                       .bitDepth = 4,
                       .interlaced = true,
                       .rows = greyRamp(5 * 7, 7),
                       .palette = {},
                       .paletteAlpha = {255, 0, 128}};
    // Sixteen entries, as many as a 4-bit index can reach.
    for (int i = 0; i < 16; ++i)
        palette.palette.push_back(
            {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16), 77});
    files.push_back({"palette-interlaced-9x7.png", makePng(palette)});

    // Sixteen-bit grey: 4 big-endian samples make an 8-byte row, 24 bytes for 3 rows.
    files.push_back(
        {"grey16-trns-4x3.png", makePng({.width = 4,
                                         .height = 3,
                                         .colorType = 0,
                                         .bitDepth = 16,
                                         .rows = greyRamp(24, 11),
                                         .transparentColor = png_color_16{0, 0, 0, 0, 0x0b16}})});
    // 8-bit RGBA, 12 bytes a row; the same file becomes the PNG entry of png-entry.ico below.
    const Bytes rgbaPng =
        makePng({.width = 3, .height = 3, .colorType = 6, .rows = greyRamp(36, 7)});
    files.push_back({"rgba-3x3.png", rgbaPng});

    // Red counts the pixels 0 to 255, green steps by 16 each row, blue stays 200.
    Bytes rgb;
    for (int i = 0; i < 16 * 16; ++i)
        append(rgb, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 16 * 16), 200});
    files.push_back({"baseline-16x16.jpg",
                     makeJpeg({.width = 16, .height = 16, .quality = 60, .pixels = rgb})});
    files.push_back(
        {"progressive-16x16.jpg",
         makeJpeg({.width = 16, .height = 16, .quality = 60, .progressive = true, .pixels = rgb})});
    files.push_back({"grey-8x8.jpg", makeJpeg({.width = 8,
                                               .height = 8,
                                               .components = 1,
                                               .input = JCS_GRAYSCALE,
                                               .stored = JCS_GRAYSCALE,
                                               .quality = 60,
                                               .pixels = greyRamp(64, 4)})});
    // Cyan rises by 4 a pixel, magenta and yellow stay 50 and 200, black falls from 255.
    Bytes cmyk;
    for (int i = 0; i < 8 * 8; ++i)
        append(cmyk,
               {static_cast<std::uint8_t>(i * 4), 50, 200, static_cast<std::uint8_t>(255 - i)});
    files.push_back({"cmyk-8x8.jpg", makeJpeg({.width = 8,
                                               .height = 8,
                                               .components = 4,
                                               .input = JCS_CMYK,
                                               .stored = JCS_CMYK,
                                               .quality = 60,
                                               .pixels = cmyk})});

    // Four mask rows of one 4-byte word each: 0xa0 marks the first and third pixels, 0x50 the
    // second and fourth, 0xf0 all four, the last row none.
    const Bytes mask{0xa0, 0, 0, 0, 0x50, 0, 0, 0, 0xf0, 0, 0, 0, 0, 0, 0, 0};
    files.push_back(
        {"bitmap-8bit-4x4.ico",
         makeIcon({{.width = 4,
                    .height = 4,
                    .bitsPerPixel = 8,
                    .image = iconBitmap(4, 4, 8, bgrTable(3), greyRamp(16, 1), mask)}})});
    // Blue i*9, green 30, red 60, alpha i*16: alphas 0 to 240 over 16 pixels.
    Bytes bgra;
    for (int i = 0; i < 16; ++i)
        append(bgra, {static_cast<std::uint8_t>(i * 9), 30, 60, static_cast<std::uint8_t>(i * 16)});
    // Two 4 × 4 entries of different depths; every pixel of the 8-bit one is index 2.
    files.push_back({"two-entries-32bit.ico",
                     makeIcon({{.width = 4,
                                .height = 4,
                                .bitsPerPixel = 8,
                                .image = iconBitmap(4, 4, 8, bgrTable(3), Bytes(16, 2), mask)},
                               {.width = 4,
                                .height = 4,
                                .bitsPerPixel = 32,
                                .image = iconBitmap(4, 4, 32, {}, bgra, mask)}})});
    files.push_back(bitFieldIcon("bitfields-32bit.ico"));
    // This entry's image is a whole PNG file, not a bitmap.
    files.push_back({"png-entry.ico", makeIcon({{.width = 3, .height = 3, .image = rgbaPng}})});

    // Red x/3, green y/2, blue (x+y)/8: at most 173, 244 and 126, so no sample wraps.
    Bytes gradient;
    for (int y = 0; y < 490; ++y)
        for (int x = 0; x < 520; ++x)
            append(gradient, {static_cast<std::uint8_t>(x / 3), static_cast<std::uint8_t>(y / 2),
                              static_cast<std::uint8_t>((x + y) / 8)});
    files.push_back({"restarts-520x490.jpg",
                     makeJpeg({.width = 520,
                               .height = 490,
                               .quality = 30,
                               .pixels = gradient,
                               .restartInterval = 7}),
                     true});
    // Two bits a sample, so 125 bytes fill a 500-pixel row. Each seventh row holds the bytes 0 to
    // 124, the others 0x1b, which packs the samples 0, 1, 2, 3.
    Bytes greyRows;
    for (int y = 0; y < 490; ++y)
        for (int x = 0; x < 125; ++x)
            greyRows.push_back(static_cast<std::uint8_t>(y % 7 == 0 ? x : 0x1b));
    files.push_back({"interlaced-grey2-500x490.png",
                     makePng({.width = 500,
                              .height = 490,
                              .colorType = 0,
                              .bitDepth = 2,
                              .interlaced = true,
                              .rows = greyRows}),
                     true});
    // Each row runs 255 pixels of index 1, 255 of index 2 and 90 of index 3, exactly 600, then an
    // end of line; the 0 1 after the 500th row ends the bitmap.
    Bytes runs;
    for (int row = 0; row < 500; ++row) append(runs, {255, 1, 255, 2, 90, 3, 0, 0});
    append(runs, {0, 1});
    files.push_back({"rle8-600x500.bmp",
                     makeBmp({.width = 600,
                              .height = 500,
                              .bitsPerPixel = 8,
                              .compression = 1,
                              .colorTable = bgrTable(4),
                              .pixels = runs}),
                     true});
    return files;
}

}  // namespace lumipad::test
