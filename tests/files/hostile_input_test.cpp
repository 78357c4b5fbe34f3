// Files made to break a decoder. Each must fail cleanly or give a well-formed picture; the suite
// also runs under AddressSanitizer and UndefinedBehaviorSanitizer, which catch any read or
// write outside the buffers.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/heavy_files.h"
#include "support/picture_bytes.h"
#include "support/sample_files.h"

namespace lumipad {
namespace {

using test::Bytes;

// The pixel count is computed in size_t, since width is converted before the multiplication; e.g.
// 480 x 480 x 4 is 921600 bytes, which must match the buffer exactly.
void expectWellFormed(const Picture& p, const std::string& what) {
    ASSERT_GT(p.width, 0) << what;
    ASSERT_GT(p.height, 0) << what;
    ASSERT_TRUE(p.channels == 3 || p.channels == 4) << what;
    ASSERT_EQ(p.pixels.size(), std::size_t(p.width) * p.height * p.channels) << what;
}

// A 24-bit uncompressed BMP; with no pixels given the file holds no rows at all, and a one-pixel
// row is 3 bytes padded to 4, hence the Bytes(4) in the cases.
Bytes bmp24(std::int32_t width, std::int32_t height, Bytes pixels = {}) {
    return test::makeBmp({.width = width, .height = height, .pixels = std::move(pixels)});
}

// Sixteen bytes are two rows of eight, enough for a 2 x 2 picture at 32 bits or less, so any
// failure comes from the depth field and not from missing data.
Bytes bmpBits(std::uint16_t bitsPerPixel) {
    return test::makeBmp(
        {.width = 2, .height = 2, .bitsPerPixel = bitsPerPixel, .pixels = Bytes(16, 0)});
}

// Compression 1 is RLE8 and 2 is RLE4; the colour table holds two entries of four bytes, all 200,
// and data is the run-length stream as stored.
Bytes rle(std::uint16_t bitsPerPixel, std::int32_t width, std::int32_t height, Bytes data) {
    return test::makeBmp({.width = width,
                          .height = height,
                          .bitsPerPixel = bitsPerPixel,
                          .compression = bitsPerPixel == 8 ? 1u : 2u,
                          .colorTable = Bytes(8, 200),
                          .pixels = std::move(data)});
}

// Overwrites a little-endian 32-bit field in a copy; in BMP, byte 10 holds the pixel data offset
// and byte 14 the info header's size.
Bytes withField(Bytes file, std::size_t offset, std::uint32_t value) {
    test::putLe32(file, offset, value);
    return file;
}

// Only ever used to shorten; a longer length would pad with zeros.
Bytes truncated(Bytes file, std::size_t length) {
    file.resize(length);
    return file;
}

Bytes withField16(Bytes file, std::size_t offset, std::uint16_t value) {
    test::putLe16(file, offset, value);
    return file;
}

// Depth 8 and colour type 2 are 8-bit RGB; the image data chunk is the same few bytes whatever the
// header claims, so the claimed size alone decides the outcome.
Bytes tinyPng(std::uint32_t width, std::uint32_t height) {
    return test::concat({test::pngSignature(), test::pngHeader(width, height, 8, 2),
                         test::pngChunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}),
                         test::pngChunk("IEND", {})});
}

// A 16 x 16 picture with every sample 99, as the base for files whose frame header is rewritten.
Bytes smallJpeg() {
    return test::makeJpeg(
        {.width = 16, .height = 16, .quality = 50, .pixels = Bytes(16 * 16 * 3, 99)});
}

// The frame header's height and width fields.
Bytes jpegClaiming(std::uint16_t width, std::uint16_t height) {
    Bytes file = smallJpeg();
    const std::size_t at = test::jpegFrameAt(file);
    // After the two marker bytes, the two-byte length and the one-byte precision, height is
    // big-endian at +5 and +6 and width at +7 and +8; 65500 is 0xFFDC, stored as 0xFF then 0xDC.
    file[at + 5] = height >> 8;
    file[at + 6] = height & 0xff;
    file[at + 7] = width >> 8;
    file[at + 8] = width & 0xff;
    return file;
}

Bytes iconWith(test::IconEntry entry) { return test::makeIcon({std::move(entry)}); }

// Starts from a valid 2 x 2 32-bit entry (16 colour bytes, two mask rows of 4 padded bytes) and
// rewrites only the header size at 0, width at 4 and doubled height at 8.
Bytes iconBitmapHeader(std::int32_t width, std::int32_t doubledHeight, std::uint32_t headerSize) {
    Bytes image = test::iconBitmap(2, 2, 32, {}, Bytes(16, 7), Bytes(8, 0));
    test::putLe32(image, 0, headerSize);
    test::putLe32(image, 4, static_cast<std::uint32_t>(width));
    test::putLe32(image, 8, static_cast<std::uint32_t>(doubledHeight));
    return image;
}

// What a case must come to: a well-formed picture, or a failure for the reason named.
using Outcome = std::optional<DecodeError>;
// An empty outcome means the case must load and pass expectWellFormed.
constexpr Outcome kLoads = std::nullopt;

TEST(HostileInput, MalformedFilesFailCleanlyOrLoadWithinBounds) {
    // Four rows of 12 bytes, four RGB pixels each; the PNG cases cut and patch this file.
    const Bytes validPng = test::makePng({.width = 4, .height = 4, .rows = Bytes(48, 1)});
    const Bytes validJpeg = smallJpeg();
    // In PNG, byte 29 starts the header chunk's CRC, after the 8-byte signature, the chunk's
    // length and type and its 13 data bytes, so the first 33 bytes are the signature plus the
    // whole header chunk.
    const struct {
        const char* name;
        // In icons the 16-bit field at byte 4 counts directory entries, and in an entry's bitmap
        // header the field at 32 counts colours used, so 0xffffffff there claims a table far
        // beyond the 8 or 1024 bytes given.
        Bytes file;
        Outcome outcome;
    } cases[] = {
        // BMP sizes
        {"bmp width x height overflows", bmp24(INT32_MAX, INT32_MAX), DecodeError::TooLarge},
        {"bmp huge size in a tiny file", bmp24(16000, 16000), DecodeError::CutShort},
        {"bmp height 0", bmp24(1, 0, Bytes(4)), DecodeError::BadSize},
        {"bmp height -1: one row, top first", bmp24(1, -1, Bytes(4)), kLoads},
        {"bmp height INT32_MIN", bmp24(1, INT32_MIN, Bytes(4)), DecodeError::BadSize},
        {"bmp width negative", bmp24(-4, 1, Bytes(16)), DecodeError::BadSize},
        {"bmp header too short for its fields", truncated(bmp24(1, 1, Bytes(4)), 33),
         DecodeError::CutShort},
        // BMP depth and colour table
        {"bmp 0 bits per pixel", bmpBits(0), kLoads},
        {"bmp 2 bits per pixel", bmpBits(2), kLoads},
        {"bmp 3 bits per pixel", bmpBits(3), kLoads},
        {"bmp 30000 bits per pixel", bmpBits(30000), kLoads},
        {"bmp colour count lies",
         test::makeBmp({.width = 2,
                        .bitsPerPixel = 8,
                        .colorsUsed = 0xffffffff,
                        .colorTable = Bytes(8, 50),
                        .pixels = {0, 255, 0, 0}}),
         kLoads},
        {"bmp index past a table cut by the file's end",
         test::makeBmp(
             {.width = 2, .bitsPerPixel = 8, .colorTable = Bytes(4, 50), .pixels = {255, 1, 0, 0}}),
         kLoads},
        {"bmp header size points outside the file", withField(bmpBits(8), 14, 0xfffffff0), kLoads},
        {"bmp pixel offset outside the file", withField(bmp24(1, 1, Bytes(4)), 10, 0xffffffff),
         DecodeError::CutShort},
        {"bmp pixel offset plus rows wraps 32 bits",
         withField(bmp24(2, 2, Bytes(16)), 10, 0xfffffff8), DecodeError::CutShort},
        // BMP run lengths
        {"rle8 run past the row's end", rle(8, 2, 1, {200, 1, 0, 1}), kLoads},
        {"rle8 jump past the picture", rle(8, 2, 2, {1, 1, 0, 2, 255, 255, 1, 1}), kLoads},
        {"rle8 jump right past the row, then a run", rle(8, 2, 1, {0, 2, 255, 0, 5, 1, 0, 1}),
         kLoads},
        {"rle8 literal past the end of the data", rle(8, 4, 1, {0, 50, 1, 2}),
         DecodeError::CutShort},
        {"rle8 literal past the row's end", rle(8, 1, 1, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}), kLoads},
        {"rle8 data ends before the end of the picture", rle(8, 2, 2, {2, 1}),
         DecodeError::CutShort},
        {"rle8 jump cut short", rle(8, 2, 2, {0, 2, 1}), DecodeError::CutShort},
        {"rle8 many end-of-lines past the last row", rle(8, 1, 1, {0, 0, 0, 0, 0, 0}), kLoads},
        {"rle4 run past the row's end", rle(4, 1, 1, {255, 0x12, 0, 1}), kLoads},
        {"rle4 literal past the end of the data", rle(4, 8, 1, {0, 9, 0x12}),
         DecodeError::CutShort},
        {"rle pixel offset outside the file", withField(rle(8, 1, 1, {1, 1, 0, 1}), 10, 0x7fffffff),
         DecodeError::CutShort},
        {"rle huge picture", rle(8, 30000, 30000, {0, 1}), DecodeError::TooLarge},
        // PNG
        {"png width x height overflows", tinyPng(0x7fffffff, 0x7fffffff), DecodeError::TooLarge},
        {"png 65536 x 65536", tinyPng(65536, 65536), DecodeError::TooLarge},
        {"png huge size in a tiny file", tinyPng(16000, 16000), DecodeError::CutShort},
        {"png width 0", tinyPng(0, 1), DecodeError::LibraryError},
        {"png without image data",
         test::concat(
             {test::pngSignature(), test::pngHeader(1, 1, 8, 2), test::pngChunk("IEND", {})}),
         DecodeError::LibraryError},
        {"png chunk length 2^32 - 1",
         test::concat({truncated(validPng, 33), {0xff, 0xff, 0xff, 0xff, 'I', 'D', 'A', 'T'}}),
         DecodeError::LibraryError},
        {"png header CRC wrong", withField(validPng, 29, 0), DecodeError::LibraryError},
        {"png cut inside the image data", truncated(validPng, validPng.size() - 20),
         DecodeError::CutShort},
        {"png text chunk ahead of the header",
         test::concat({test::pngSignature(), test::pngChunk("tEXt", {'a', 0, 'b'}),
                       Bytes(validPng.begin() + 8, validPng.end())}),
         DecodeError::LibraryError},
        {"png bit depth 3",
         test::concat(
             {test::pngSignature(), test::pngHeader(1, 1, 3, 0), test::pngChunk("IEND", {})}),
         DecodeError::LibraryError},
        // JPEG
        {"jpeg claiming 65500 x 65500", jpegClaiming(65500, 65500), DecodeError::TooLarge},
        {"jpeg claiming width 0", jpegClaiming(0, 16), DecodeError::BadSize},
        {"jpeg only its first marker", {0xff, 0xd8}, DecodeError::CutShort},
        {"jpeg cut inside its header", truncated(validJpeg, 100), DecodeError::CutShort},
        {"jpeg cut inside the scan loads what there is",
         truncated(validJpeg, validJpeg.size() - 10), kLoads},
        // Icons
        {"icon without entries", {0, 0, 1, 0, 0, 0}, DecodeError::BadHeader},
        {"icon counting more entries than it holds",
         withField16(iconWith({.image = Bytes(40)}), 4, 1000), DecodeError::CutShort},
        {"icon entry offset and size wrap 32 bits",
         iconWith({.image = Bytes(40), .size = 0x20, .offset = 0xfffffff0}), DecodeError::CutShort},
        {"icon entry larger than the file", iconWith({.image = Bytes(40), .size = 1000}),
         DecodeError::CutShort},
        {"icon entry offset past the file", iconWith({.image = Bytes(40), .offset = 5000}),
         DecodeError::CutShort},
        {"icon bitmap height 0", iconWith({.image = iconBitmapHeader(2, 0, 40)}),
         DecodeError::BadSize},
        {"icon bitmap height 1 (half of it 0)", iconWith({.image = iconBitmapHeader(2, 1, 40)}),
         DecodeError::BadSize},
        {"icon bitmap huge", iconWith({.image = iconBitmapHeader(INT32_MAX, INT32_MAX - 1, 40)}),
         DecodeError::TooLarge},
        {"icon bitmap header size past the entry",
         iconWith({.image = iconBitmapHeader(2, 4, 0xffffffff)}), DecodeError::CutShort},
        {"icon bitmap header size too small", iconWith({.image = iconBitmapHeader(2, 4, 12)}),
         DecodeError::BadHeader},
        {"icon bitmap 2 bits per pixel",
         iconWith({.image = test::iconBitmap(2, 2, 2, Bytes(16, 1), Bytes(8, 1), Bytes(8, 0))}),
         DecodeError::Unsupported},
        {"icon 8-bit entry without its mask",
         iconWith({.image = test::iconBitmap(2, 2, 8, Bytes(8, 1), Bytes(8, 1), {})}),
         DecodeError::CutShort},
        {"icon 8-bit entry whose colour count lies",
         iconWith(
             {.image = withField(test::iconBitmap(2, 2, 8, Bytes(8, 1), Bytes(8, 1), Bytes(8, 0)),
                                 32, 0xffffffff)}),
         DecodeError::CutShort},
        {"icon 8-bit entry whose colour count lies, with a whole table",
         iconWith({.image = withField(
                       test::iconBitmap(2, 2, 8, Bytes(1024, 1), Bytes(8, 1), Bytes(8, 0)), 32,
                       0xffffffff)}),
         kLoads},
        {"icon embedded PNG cut short",
         iconWith({.image = truncated(validPng, validPng.size() - 20)}), DecodeError::CutShort},
    };
    // ASSERT_TRUE returns from the whole test, so a case that should load but fails stops every
    // case after it.
    for (const auto& c : cases) {
        const auto p = decodeImage(c.file);
        if (c.outcome) {
            EXPECT_FALSE(p) << c.name;
            // error() gives an optional, so a wrong reason and a success both show in this one
            // comparison.
            EXPECT_EQ(p.error(), c.outcome) << c.name;
        } else {
            ASSERT_TRUE(p) << c.name;
            expectWellFormed(*p, c.name);
        }
    }
}

// The limit is 512 x 512 x 4 = 1048576 bytes; progressive 4:4:4 needs 6 x 262144 = 1572864 and
// fails, while progressive 4:2:0 keeps full-size luma and quarter-size chroma, 3 bytes a pixel or
// 786432, and loads.
TEST(HostileInput, JpegWorkingMemoryIsHeldToTheLimits) {
    // A progressive 4:4:4 picture keeps six bytes of coefficients a pixel; the limits grant four.
    const DecodeLimits limits{
        .maxSide = 512, .maxPixels = 512 * 512, .maxJpegMemory = 512 * 512 * 4};
    const struct {
        bool progressive;
        bool subsampled;
        Outcome outcome;
    } cases[] = {
        {false, false, kLoads}, {true, true, kLoads}, {true, false, DecodeError::TooLarge}};
    for (const auto& c : cases) {
        const Bytes file = test::makeJpeg({.width = 512,
                                           .height = 512,
                                           .quality = 50,
                                           .progressive = c.progressive,
                                           .pixels = Bytes(512 * 512 * 3, 80),
                                           .subsampled = c.subsampled});
        const auto p = decodeImage(file, limits);
        SCOPED_TRACE(testing::Message()
                     << "progressive " << c.progressive << ", subsampled " << c.subsampled);
        // On success error() is empty, so the second check compares two empty optionals.
        EXPECT_EQ(p.has_value(), !c.outcome);
        EXPECT_EQ(p.error(), c.outcome);
    }
}

// Each limit is tried at its edge and one past it: 500 scans load and 501 fail under the default
// block budget, and at 10 scans a budget of 840 loads while 839 fails.
TEST(HostileInput, JpegScanWorkIsHeldToItsBoundsOnBothSidesOfTheEdge) {
    // A 64 x 64 progressive file with 10 scans passes over 840 blocks as libjpeg reports its
    // progress (measured); scans count up to 500.
    const struct {
        int scans;
        std::int64_t maxBlocks;
        Outcome outcome;
    } cases[] = {
        {500, DecodeLimits{}.maxJpegScanBlocks, kLoads},
        {501, DecodeLimits{}.maxJpegScanBlocks, DecodeError::TooLarge},
        {10, 840, kLoads},
        {10, 839, DecodeError::TooLarge},
    };
    for (const auto& c : cases) {
        DecodeLimits limits;
        limits.maxJpegScanBlocks = c.maxBlocks;
        // The file comes from jpegWithoutData with 64 x 64, the progressive flag set and the
        // case's scan count.
        const auto p = decodeImage(test::jpegWithoutData(64, 64, true, c.scans), limits);
        SCOPED_TRACE(testing::Message() << c.scans << " scans, " << c.maxBlocks << " blocks");
        EXPECT_EQ(p.has_value(), !c.outcome);
        EXPECT_EQ(p.error(), c.outcome);
    }
}

// Small limits keep mutated headers from asking for large pictures; the code paths are the same.
constexpr DecodeLimits kSweepLimits{4096, 1 << 20};

// Each sample is decoded at every length from 0 to one short of whole, and with each byte XORed by
// 0xff, 0x01 and 0x80; e.g. a 2000-byte sample gives 2000 cuts and 6000 mutations, and samples
// marked large are skipped.
TEST(HostileInput, EveryTruncationAndFlippedByteOfValidFilesReturns) {
    for (const auto& sample : test::sampleFiles()) {
        if (sample.large) continue;
        const Bytes& file = sample.bytes;
        for (std::size_t length = 0; length < file.size(); ++length) {
            // The span views the first length bytes, so no copy is made for each cut.
            const auto p = decodeImage(std::span(file.data(), length), kSweepLimits);
            // A failed decode needs no check here; it must only return, and any successful one
            // must be well-formed.
            if (p) expectWellFormed(*p, sample.name + " cut to " + std::to_string(length));
        }
        for (std::size_t at = 0; at < file.size(); ++at) {
            for (std::uint8_t flip : {0xff, 0x01, 0x80}) {
                Bytes mutated = file;
                mutated[at] ^= flip;
                const auto p = decodeImage(mutated, kSweepLimits);
                if (p) expectWellFormed(*p, sample.name + " flipped at " + std::to_string(at));
            }
        }
    }
}

TEST(HostileInput, SeedCorpusFilesAllLoad) {
    // The folder comes from the LUMIPAD_FUZZ_CORPUS macro; each file in it is read from disk
    // through loadImage, not from memory.
    const std::filesystem::path corpus = LUMIPAD_FUZZ_CORPUS;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const auto p = loadImage(entry.path());
        ASSERT_TRUE(p) << entry.path();
        expectWellFormed(*p, entry.path());
        ++files;
    }
    // make_fuzz_seeds writes one file per sample, so a count that differs means the corpus was
    // written from another set of samples.
    EXPECT_EQ(files, test::sampleFiles().size()) << "corpus out of date: run lumipad_fuzz_seeds";
}

// Unlike the sweep, this runs the large samples too, with the default limits, and stops at the
// first one that fails to load.
TEST(HostileInput, SampleFilesAllLoad) {
    for (const auto& sample : test::sampleFiles()) {
        const auto p = decodeImage(sample.bytes);
        ASSERT_TRUE(p) << sample.name;
        expectWellFormed(*p, sample.name);
    }
}

}  // namespace
}  // namespace lumipad
