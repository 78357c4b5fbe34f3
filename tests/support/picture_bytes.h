// Picture files made inside the tests: PNG and JPEG through their libraries, BMP and icon files
// byte by byte, and the parsers that look inside what our writers produce. None of them goes
// through the program's own codecs.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "drawing/raster.h"
#include "files/decoding.h"
#include "files/encoding.h"
#include "support/temp_dir.h"

namespace lumipad {

// Errors by their texts in test failure messages.
void PrintTo(DecodeError error, std::ostream* out);
void PrintTo(EncodeError error, std::ostream* out);

}  // namespace lumipad

namespace lumipad::test {

using Bytes = std::vector<std::uint8_t>;

void putLe16(Bytes& b, std::size_t at, std::uint32_t v);
void putLe32(Bytes& b, std::size_t at, std::uint32_t v);
void appendLe16(Bytes& b, std::uint32_t v);
void appendLe32(Bytes& b, std::uint32_t v);
Bytes concat(std::initializer_list<Bytes> parts);
void append(Bytes& b, std::initializer_list<std::uint8_t> values);

// Pseudo-random pixels, the same for the same seed.
Raster noiseRaster(int width, int height, std::uint32_t seed);

struct PngFixture {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // Rows as the file stores them, top row first; 16-bit samples big-endian.
    Bytes rows{};
    std::vector<png_color> palette{};
    Bytes paletteAlpha{};
    std::optional<png_color_16> transparentColor{};
};
Bytes makePng(const PngFixture& fixture);
// A PNG of data libpng would refuse to write (palette indices past the palette, tRNS samples
// past the bit depth): `stored` is the uncompressed image data, filter bytes included, pass by
// pass when interlaced; `chunks` go between the header and the data.
Bytes pngOfStoredData(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType,
                      bool interlaced, const Bytes& chunks, const Bytes& stored);

// The whole picture as libpng's own transformations make it: 8-bit RGB or RGBA.
struct ReferencePicture {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes pixels;
};
std::optional<ReferencePicture> referencePngDecode(const Bytes& file);
// One chunk with its length and CRC, for files libpng would refuse to write.
Bytes pngChunk(const char* type, const Bytes& data);
Bytes pngSignature();
Bytes pngHeader(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType);

struct PngChunk {
    std::string type;
    Bytes data;
};
std::vector<PngChunk> pngChunks(const Bytes& file);
Bytes inflateAll(const Bytes& zlibStream);

struct JpegFixture {
    int width = 8;
    int height = 8;
    int components = 3;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_YCbCr;
    int quality = 100;
    bool progressive = false;
    Bytes pixels{};
    bool subsampled = true;  // libjpeg's 4:2:0 YCbCr (or the sampling below), else 4:4:4
    // The first component's sampling factors across and down, instead of libjpeg's.
    std::optional<std::pair<int, int>> lumaSampling{};
    int restartInterval = 0;  // in MCUs; 0 for none
    bool arithmetic = false;  // arithmetic coding instead of Huffman codes
};
Bytes makeJpeg(const JpegFixture& fixture);

// The whole picture as libjpeg decodes it with the accurate integer transform: RGB, or the
// CMYK of CMYK and YCCK files turned into RGB as the program does; nothing when libjpeg fails.
std::optional<Raster> referenceJpegDecode(const Bytes& file);

struct JpegSegment {
    std::uint8_t marker;
    Bytes data;  // without the marker and the length
};
// Every marker segment in order, the entropy-coded data after each scan skipped.
std::vector<JpegSegment> jpegSegments(const Bytes& file);
// Where the first frame header's marker (FF C0) starts in a file from makeJpeg.
std::size_t jpegFrameAt(const Bytes& file);

struct BmpFixture {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t infoSize = 40;
    std::uint32_t colorsUsed = 0;
    // Four bytes an entry: blue, green, red, unused; three (no unused byte) after the 12-byte
    // header, which also stores 16-bit width, height, planes and bits per pixel.
    Bytes colorTable{};
    // Bit-field masks from offset 54 on: after a 40-byte header, inside one of 52 bytes or more.
    std::vector<std::uint32_t> masks{};
    Bytes pixels{};  // as stored, rows padded
    // Default: right after the colour table.
    std::optional<std::uint32_t> dataOffset{};
    // The header's size of the pixel data, which readers may take as 0 when not compressed.
    std::uint32_t imageSize = 0;
};
Bytes makeBmp(const BmpFixture& fixture);

// Plain 24-bit BMP files of known pixels, and the pixels of the files the program writes.
using PixelAt = std::function<Color(int x, int y)>;
// As most programs write them: a 40-byte header that states the size of the pixel data, then
// the rows, bottom row first, each filled to a multiple of four bytes.
Bytes bmpBytes(int width, int height, const PixelAt& pixel);
void writeBmp(const std::string& path, int width, int height, const PixelAt& pixel);
// The pixels of an uncompressed 24-bit BMP with a 40-byte header and positive height, as
// written by the program; nullopt for anything else.
std::optional<Raster> readBmp24(const Bytes& bytes);

struct IconEntry {
    std::uint8_t width = 16;
    std::uint8_t height = 16;
    std::uint16_t bitsPerPixel = 32;
    Bytes image{};
    // Default: the image's true size and place.
    std::optional<std::uint32_t> size{};
    std::optional<std::uint32_t> offset{};
};
Bytes makeIcon(const std::vector<IconEntry>& entries);
// A bitmap icon entry: header with doubled height, colour table, colour rows, mask rows.
Bytes iconBitmap(int width, int height, int bitsPerPixel, const Bytes& colorTable,
                 const Bytes& colorRows, const Bytes& maskRows);

}  // namespace lumipad::test
