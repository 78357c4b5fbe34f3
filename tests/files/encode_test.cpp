// What our writers put in a file, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/picture_bytes.h"

namespace lumipad {
namespace {

using test::Bytes;

// Reads four bytes at `at` as a little-endian unsigned 32-bit value. The top byte is widened
// before its 24-bit shift so that a byte of 128 or more cannot reach the sign bit of int. For
// example, 0x36 0x8C 0x0A 0x00 gives 691254.
std::uint32_t le32At(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A typical canvas: flat areas and a few shapes.
Raster drawing(int width, int height) {
    // The canvas is cut into tiles 40 pixels wide and 60 high. A tile whose column plus row index
    // is a multiple of 3 is white, and every other pixel is rgb(x, y, 90). For example, x=45, y=10
    // gives 1+0=1, so that pixel is rgb(45, 10, 90).
    Raster r(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            r.setPixel(x, y, (x / 40 + y / 60) % 3 == 0 ? rgb(255, 255, 255) : rgb(x, y, 90));
    return r;
}

Raster flat(int width, int height, Color colour) {
    Raster r(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) r.setPixel(x, y, colour);
    return r;
}

// What a save and a load give back: `raster` through the writer for `format`, then the readers.
Decoded roundTrip(const Raster& raster, SaveFormat format) {
    // Quality 10 is the top of the JPEG range tested in QualityIsClampedToZeroToTen.
    const Encoded file = encodeImage(raster, format, 10);
    // When the writer fails, the test records a failure but still returns whatever the readers
    // make of no bytes, so the caller's own checks run on that result.
    if (!file) {
        ADD_FAILURE() << "the writer made no file: " << describe(*file.error());
        return decodeImage(Bytes{});
    }
    return decodeImage(*file);
}

// The first byte of `got` further than `tolerance` from the raster's, or "" when none is.
std::string firstDifference(const Picture& got, const Raster& want, int tolerance) {
    // Checking the shape first keeps the indexing below inside both buffers, and it requires three
    // bytes per pixel.
    if (got.width != want.width() || got.height != want.height() || got.channels != 3)
        return "picture of another shape";
    for (int y = 0; y < want.height(); ++y) {
        for (int i = 0; i < want.width() * 3; ++i) {
            // `got.pixels` is read as tightly packed rows of width*3 bytes, so for width 7 the
            // byte for y=2 starts at 42+i. The raster itself is read through row(y).
            const int a = got.pixels[(static_cast<std::size_t>(y) * want.width() * 3) + i];
            const int b = want.row(y)[i];
            // The tolerance applies to each colour byte separately: 0 for the lossless formats and
            // 2 for JPEG.
            if (std::abs(a - b) > tolerance) {
                return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
                       std::to_string(a) + ", not " + std::to_string(b);
            }
        }
    }
    return "";
}

TEST(WriteAnyFormat, WhatIsWrittenReadsBack) {
    // Odd widths leave BMP rows padded; JPEG is lossy, so it is given flat colours.
    const struct {
        const char* name;
        SaveFormat format;
        Raster raster;
        int tolerance;
    } cases[] = {
        {"png noise 1x1", SaveFormat::Png, test::noiseRaster(1, 1, 4), 0},
        {"png noise 7x5", SaveFormat::Png, test::noiseRaster(7, 5, 3), 0},
        {"png drawing 480x480", SaveFormat::Png, drawing(480, 480), 0},
        {"bmp noise 1x1", SaveFormat::Bmp, test::noiseRaster(1, 1, 7), 0},
        {"bmp noise 5x3", SaveFormat::Bmp, test::noiseRaster(5, 3, 7), 0},
        {"bmp noise 7x2", SaveFormat::Bmp, test::noiseRaster(7, 2, 7), 0},
        {"bmp noise 480x480", SaveFormat::Bmp, test::noiseRaster(480, 480, 7), 0},
        {"jpeg flat 7x5", SaveFormat::Jpeg, flat(7, 5, rgb(200, 40, 90)), 2},
        {"jpeg flat 480x480", SaveFormat::Jpeg, flat(480, 480, rgb(10, 250, 128)), 2},
    };
    for (const auto& c : cases) {
        const Decoded back = roundTrip(c.raster, c.format);
        // ASSERT stops the whole test at the first case that cannot be read back, so the later
        // cases are not tried.
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(firstDifference(*back, c.raster, c.tolerance), "") << c.name;
    }
}

TEST(WriteBmp, CanvasHeaderHoldsEveryFieldAndRowsStartAtTheBottom) {
    Raster canvas(480, 480);
    // BMP stores rows bottom-up, and each pixel as blue, green, red, so this pixel must show up as
    // 30, 20, 10 at offset 54.
    canvas.setPixel(0, 479, rgb(10, 20, 30));  // bottom row: stored first
    canvas.setPixel(0, 0, rgb(40, 50, 60));    // top row: stored last
    const Bytes file = *encodeBmp(canvas);

    // The file is 54 header bytes plus 480 rows of 1440 bytes; 480*3 is already a multiple of 4,
    // so there is no padding. That gives 54 + 691200 = 691254.
    ASSERT_EQ(file.size(), 691254u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The entries are offset, width in bytes and expected value. In order: file size, two reserved
    // words, pixel offset, info header size 40, width, height, 1 plane, 24 bits, no compression,
    // pixel data size, then resolutions and palette counts of zero.
    const struct {
        std::size_t offset;
        int size;
        std::uint32_t value;
    } fields[] = {
        {2, 4, 691254},  {6, 2, 0},    {8, 2, 0},  {10, 4, 54}, {14, 4, 40},
        {18, 4, 480},    {22, 4, 480}, {26, 2, 1}, {28, 2, 24}, {30, 4, 0},
        {34, 4, 691200}, {38, 4, 0},   {42, 4, 0}, {46, 4, 0},  {50, 4, 0},
    };
    for (const auto& f : fields) {
        const std::uint32_t got =
            f.size == 2 ? (file[f.offset] | file[f.offset + 1] << 8) : le32At(file, f.offset);
        EXPECT_EQ(got, f.value) << "field at offset " << f.offset;
    }
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 57), (Bytes{30, 20, 10}));
    // The last stored row is the raster's top row, so it begins 1440 bytes before the end of the
    // file.
    EXPECT_EQ(Bytes(file.end() - 1440, file.end() - 1437), (Bytes{60, 50, 40}));
}

TEST(WriteBmp, OddWidthsPadRowsWithZeros) {
    const struct {
        int width, height;
        std::size_t fileSize;
    } cases[] = {{1, 1, 58}, {5, 3, 102}, {7, 2, 102}, {480, 480, 691254}};
    for (const auto& c : cases) {
        const Raster raster = test::noiseRaster(c.width, c.height, 7);
        const Bytes file = *encodeBmp(raster);
        ASSERT_EQ(file.size(), c.fileSize) << c.width << "x" << c.height;
        // The row size comes from the expected file size. For 5x3, (102-54)/3 = 16, which is 15
        // pixel bytes plus 1 pad. For 1x1 it is 4 = 3+1, and for 7x2 it is 24 = 21+3.
        const std::size_t rowSize = (c.fileSize - 54) / c.height;
        // Only the bytes from width*3 up to the row size are checked; the pixel bytes are covered
        // by the round trip test.
        for (int r = 0; r < c.height; ++r)
            for (std::size_t i = c.width * 3; i < rowSize; ++i)
                EXPECT_EQ(file[54 + r * rowSize + i], 0) << "padding of stored row " << r;
    }
}

TEST(WritePng, OnlyHeaderDataAndEndChunksInFullSizedPieces) {
    const Bytes file = *encodePng(test::noiseRaster(480, 480, 1));
    ASSERT_EQ(Bytes(file.begin(), file.begin() + 8), test::pngSignature());
    const auto chunks = test::pngChunks(file);
    ASSERT_GE(chunks.size(), 3u);

    EXPECT_EQ(chunks.front().type, "IHDR");
    // Width and height are 480 = 0x1E0 as big-endian 32-bit values. They are followed by bit depth
    // 8, colour type 2 (RGB), and compression, filter and interlace all 0.
    EXPECT_EQ(chunks.front().data, (Bytes{0, 0, 1, 0xe0, 0, 0, 1, 0xe0, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks.back().type, "IEND");
    // Every chunk between IHDR and IEND must be IDAT. The last IDAT sits at index size-2, which is
    // why i+2 < size exempts it from the 8192-byte rule that all earlier IDATs must meet.
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].data.size(), 8192u) << "chunk " << i;
        }
    }
    // Nothing may follow IEND.
    std::size_t total = 8;
    // Each chunk adds 12 bytes to its data: a 4-byte length, a 4-byte type and a 4-byte CRC. The
    // total starts at 8 for the signature, so equality with the file size proves there are no
    // trailing bytes.
    for (const auto& c : chunks) total += 12 + c.data.size();
    EXPECT_EQ(total, file.size());
}

TEST(WritePng, RowsAreStoredUnfilteredAtLevelNine) {
    const struct {
        const char* name;
        Raster raster;
    } cases[] = {
        {"drawing 480x480", drawing(480, 480)},
        {"noise 7x5", test::noiseRaster(7, 5, 3)},
        {"noise 1x1", test::noiseRaster(1, 1, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Raster& r = c.raster;
        const Bytes file = *encodePng(r);
        Bytes stream;
        // The IDAT payloads, joined in file order, form a single zlib stream.
        for (const auto& chunk : test::pngChunks(file))
            if (chunk.type == "IDAT")
                stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
        // The zlib header's level bits say "maximum compression".
        ASSERT_GE(stream.size(), 2u);
        // The top two bits of the zlib FLG byte are FLEVEL, and 3 means the compressor used its
        // maximum level.
        EXPECT_EQ(stream[1] >> 6, 3);
        const Bytes data = test::inflateAll(stream);
        const std::size_t rowBytes = r.width() * 3;
        // Each row is one filter-type byte followed by width*3 samples, so noise 7x5 inflates to
        // 5*(21+1) = 110 bytes.
        ASSERT_EQ(data.size(), r.height() * (rowBytes + 1));
        for (int y = 0; y < r.height(); ++y) {
            // Filter 0 is "None", which is why the bytes after it must equal the raster row
            // exactly.
            EXPECT_EQ(data[y * (rowBytes + 1)], 0) << "filter byte of row " << y;
            EXPECT_EQ(0, std::memcmp(&data[y * (rowBytes + 1) + 1], r.row(y), rowBytes))
                << "row " << y;
        }
    }
}

TEST(WriteJpeg, DefaultMarkersAndAllOneTablesAtTopQuality) {
    const Bytes file = *encodeJpeg(test::noiseRaster(480, 480, 2), 10);
    ASSERT_EQ(Bytes(file.begin(), file.begin() + 2), (Bytes{0xff, 0xd8}));
    const auto segments = test::jpegSegments(file);
    ASSERT_FALSE(segments.empty());

    // JFIF 1.01 right after SOI: no units, aspect ratio 1:1, no thumbnail.
    EXPECT_EQ(segments[0].marker, 0xe0);
    // The fields are "JFIF" plus a NUL, version 1.01, units 0, density 1 by 1, and a 0x0
    // thumbnail.
    EXPECT_EQ(segments[0].data, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));

    int tables = 0, scans = 0, frames = 0;
    for (const auto& s : segments) {
        // 0xEE is APP14 and 0xDD is DRI; neither may appear.
        EXPECT_NE(s.marker, 0xee) << "Adobe marker";
        EXPECT_NE(s.marker, 0xdd) << "restart interval";
        if (s.marker == 0xdb) {
            // A DQT segment can carry several tables of 65 bytes each. The first byte holds
            // precision in its high nibble and the table id in its low nibble, followed by 64
            // entries; at quality 10 all of them must be 1.
            for (std::size_t at = 0; at < s.data.size(); at += 65, ++tables) {
                EXPECT_EQ(s.data[at] >> 4, 0) << "8-bit table";
                EXPECT_TRUE(std::all_of(s.data.begin() + at + 1, s.data.begin() + at + 65,
                                        [](std::uint8_t q) { return q == 1; }))
                    << "table " << (s.data[at] & 15);
            }
        }
        if (s.marker == 0xda) ++scans;
        // SOF markers occupy 0xC0 to 0xCF, except 0xC4, which is DHT. Any frame found must be the
        // baseline 0xC0.
        if ((s.marker & 0xf0) == 0xc0 && s.marker != 0xc4) {
            ++frames;
            EXPECT_EQ(s.marker, 0xc0) << "baseline sequential frame";
            // Three components: luminance 2×2 with table 0, both chrominances 1×1 with table 1.
            EXPECT_EQ(Bytes(s.data.begin() + 5, s.data.end()),
                      (Bytes{3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
        }
    }
    // There must be exactly two quantisation tables, one scan and one frame, and the file must end
    // with EOI (0xD9).
    EXPECT_EQ(tables, 2);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(segments.back().marker, 0xd9);
}

TEST(WriteJpeg, QualityIsClampedToZeroToTen) {
    const Raster r = test::noiseRaster(16, 16, 5);
    // Quality above 10 produces the same bytes as 10, and below 0 the same as 0. Quality 5 must
    // differ from 10, which shows that the setting takes effect.
    EXPECT_EQ(*encodeJpeg(r, 10), *encodeJpeg(r, 11));
    EXPECT_EQ(*encodeJpeg(r, 0), *encodeJpeg(r, -5));
    EXPECT_NE(*encodeJpeg(r, 5), *encodeJpeg(r, 10));
}

TEST(WriteAnyFormat, EmptyRasterIsRefused) {
    // A zero in either dimension, or in both, is refused with EmptyPicture by every format.
    const std::pair<int, int> sizes[] = {{0, 0}, {0, 5}, {5, 0}};
    for (SaveFormat format : {SaveFormat::Png, SaveFormat::Jpeg, SaveFormat::Bmp})
        for (const auto& [width, height] : sizes)
            EXPECT_EQ(encodeImage(Raster(width, height), format, 10).error(),
                      EncodeError::EmptyPicture)
                << static_cast<int>(format) << ": " << width << "x" << height;
}

// Wider than libjpeg's 65,500 pixels, or libpng's 1,000,000: the library's refusal comes back as
// one, and a picture one pixel narrower is written.
TEST(WriteAnyFormat, WhatALibraryRefusesSaysSo) {
    const struct {
        SaveFormat format;
        int widest;
    } cases[] = {{SaveFormat::Jpeg, 65500}, {SaveFormat::Png, 1000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // One pixel past the limit fails with LibraryError, while exactly the limit succeeds, so
        // the boundary is pinned on both sides.
        EXPECT_EQ(encodeImage(Raster(c.widest + 1, 1), c.format, 10).error(),
                  EncodeError::LibraryError);
        EXPECT_TRUE(encodeImage(Raster(c.widest, 1), c.format, 10));
    }
}

TEST(EncodeError, EachHasATextForPeople) {
    const struct {
        EncodeError error;
        const char* text;
    } cases[] = {
        {EncodeError::EmptyPicture, "the picture has no pixels"},
        {EncodeError::TooLarge, "the picture is too large for the format"},
        {EncodeError::LibraryError, "the picture library refused the picture"},
        {EncodeError::OutOfMemory, "not enough memory"},
    };
    for (const auto& c : cases) EXPECT_STREQ(describe(c.error), c.text);
    // A value outside the listed errors still gets a text.
    EXPECT_STREQ(describe(static_cast<EncodeError>(99)), "an unknown error");
}

}  // namespace
}  // namespace lumipad
