// What our readers make of each kind of file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/picture_bytes.h"
#include "support/sample_files.h"

namespace lumipad {
namespace {

using test::Bytes;

// The first pixels of a picture, channel by channel.
Bytes head(const Picture& p, std::size_t pixels) {
    // Takes pixels × channels bytes from the start, so head(p, 1) is the first three bytes of an
    // RGB picture and the first four of an RGBA one.
    return Bytes(p.pixels.begin(), p.pixels.begin() + pixels * p.channels);
}

// Each input is only a signature-length prefix, so recognise has to decide from the leading bytes
// alone. Going by the case names, a BMP counts only when its two reserved words are present and
// zero, so nine bytes are too few. An icon header with a different type word is Unknown, not Icon.
TEST(Recognise, FirstMatchingSignatureDecidesInTheOrderIconBmpJpegPng) {
    const Bytes png = test::pngSignature();
    const struct {
        const char* name;
        Bytes bytes;
        FileKind kind;
    } cases[] = {
        {"icon", {0, 0, 1, 0}, FileKind::Icon},
        {"cursor", {0, 0, 2, 0}, FileKind::Unknown},
        {"bmp", {'B', 'M', 9, 9, 9, 9, 0, 0, 0, 0}, FileKind::Bmp},
        {"bmp, reserved word 1 set", {'B', 'M', 0, 0, 0, 0, 1, 0, 0, 0}, FileKind::Unknown},
        {"bmp, reserved word 2 set", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 1}, FileKind::Unknown},
        {"bmp cut before the reserved words", {'B', 'M', 0, 0, 0, 0, 0, 0, 0}, FileKind::Unknown},
        {"jpeg", {0xff, 0xd8}, FileKind::Jpeg},
        {"png", png, FileKind::Png},
        {"png signature cut short", Bytes(png.begin(), png.end() - 1), FileKind::Unknown},
        {"empty", {}, FileKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(recognise(c.bytes), c.kind) << c.name;
}

// Each file's name claims another format or none, yet each decodes to the 3×2 raster, so the kind
// comes from the content.
TEST(Recognise, FileNamesPlayNoPart) {
    test::TempDir dir;
    const Raster r = test::noiseRaster(3, 2, 9);
    test::writeBytes(dir.file("really-png.jpg"), *encodePng(r));
    test::writeBytes(dir.file("really-jpeg.png"), *encodeJpeg(r, 10));
    test::writeBytes(dir.file("really-bmp"), *encodeBmp(r));
    for (const char* name : {"really-png.jpg", "really-jpeg.png", "really-bmp"}) {
        const auto p = loadImage(dir.file(name));
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->width, 3);
        EXPECT_EQ(p->height, 2);
    }
    // The expected bytes are the raster's two rows of 3 × 3 = 9 bytes each, top row first; only
    // the PNG file is compared byte for byte, since JPEG at quality 10 is lossy.
    Bytes expected(r.row(0), r.row(0) + 9);
    expected.insert(expected.end(), r.row(1), r.row(1) + 9);
    EXPECT_EQ(loadImage(dir.file("really-png.jpg"))->pixels, expected);
}

// A missing path, a directory and a FIFO each give CannotRead, while empty or unrecognised content
// gives UnknownKind. A PNG without its last 20 bytes gives CutShort.
TEST(LoadImage, NamesWhyAFileGaveNoPicture) {
    test::TempDir dir;
    const Bytes png = *encodePng(test::noiseRaster(3, 2, 9));
    test::writeBytes(dir.file("empty"), {});
    test::writeBytes(dir.file("text"), {'h', 'e', 'l', 'l', 'o'});
    test::writeBytes(dir.file("cut.png"), Bytes(png.begin(), png.end() - 20));
    std::filesystem::create_directory(dir.file("folder.png"));
    // The FIFO is created without a writer; if mkfifo fails, the test stops here.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    const struct {
        const char* name;
        DecodeError error;
    } cases[] = {
        {"missing.png", DecodeError::CannotRead}, {"folder.png", DecodeError::CannotRead},
        {"pipe", DecodeError::CannotRead},        {"empty", DecodeError::UnknownKind},
        {"text", DecodeError::UnknownKind},       {"cut.png", DecodeError::CutShort},
    };
    for (const auto& c : cases) {
        const Decoded p = loadImage(dir.file(c.name));
        EXPECT_FALSE(p) << c.name;
        EXPECT_EQ(p.error(), c.error) << c.name;
    }
}

// Besides each named error, -1 and 9 cast to DecodeError must both come back as the fixed fallback
// text.
TEST(DecodeError, EachHasATextForPeople) {
    const struct {
        DecodeError error;
        const char* text;
    } cases[] = {
        {DecodeError::CannotRead, "the file cannot be read"},
        {DecodeError::UnknownKind, "not a kind of picture file that can be read"},
        {DecodeError::CutShort, "the file ends before the picture does"},
        {DecodeError::BadSize, "the picture has no width or height"},
        {DecodeError::BadHeader, "the file's header breaks the rules of its format"},
        {DecodeError::TooLarge, "the picture is too large"},
        {DecodeError::Unsupported, "a form of the format that cannot be read"},
        {DecodeError::LibraryError, "the picture library refused the data"},
        {DecodeError::OutOfMemory, "not enough memory"},
    };
    for (const auto& c : cases) EXPECT_STREQ(describe(c.error), c.text);
    EXPECT_STREQ(describe(static_cast<DecodeError>(-1)), "an unknown error");
    EXPECT_STREQ(describe(static_cast<DecodeError>(9)), "an unknown error");
}

TEST(LoadImage, LoadsWithStandardInputClosed) {
    // A program started with descriptor 0 closed gets 0 for the file it opens.
    test::TempDir dir;
    test::writeBytes(dir.file("a.bmp"), *encodeBmp(test::noiseRaster(3, 2, 9)));
    // Descriptor 0 is saved with dup and put back with dup2, so the tests that run after this one
    // keep their standard input.
    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ::close(0);
    // No assertion stands between the close and the restore, so a failure cannot return early and
    // leave descriptor 0 closed.
    const Decoded p = loadImage(dir.file("a.bmp"));
    ::dup2(savedInput, 0);
    ::close(savedInput);
    EXPECT_TRUE(p) << (p ? "" : "no picture");
}

// Calls each format's decoder directly on its own encoding, on another format's bytes and on empty
// input. The last two must give UnknownKind, so each decoder checks its own signature instead of
// counting on recognise.
TEST(Recognise, EachDecoderRefusesWhatIsNotItsOwn) {
    const Raster r = test::noiseRaster(2, 2, 1);
    const Bytes png = *encodePng(r), jpeg = *encodeJpeg(r, 10), bmp = *encodeBmp(r);
    // The icon holds the PNG as its single 2×2 entry.
    const Bytes icon = test::makeIcon({{.width = 2, .height = 2, .image = png}});
    using Decoder = Decoded (*)(const ByteSource&, const DecodeLimits&);
    const struct {
        const char* name;
        Decoder decode;
        // own and other refer to the Bytes declared above, which live until the end of the test.
        const Bytes& own;
        const Bytes& other;
    } cases[] = {
        {"png", decodePng, png, bmp},
        {"jpeg", decodeJpeg, jpeg, png},
        {"bmp", decodeBmp, bmp, jpeg},
        {"icon", decodeIcon, icon, bmp},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.decode(ByteSource::inMemory(c.own), {})) << c.name;
        EXPECT_EQ(c.decode(ByteSource::inMemory(c.other), {}).error(), DecodeError::UnknownKind)
            << c.name;
        EXPECT_EQ(c.decode(ByteSource::inMemory({}), {}).error(), DecodeError::UnknownKind)
            << c.name;
    }
}

// Samples that carry no expected pixels are skipped; the count check makes sure at least one was
// compared, so an empty sample list cannot pass.
TEST(SampleFiles, BitmapsMadeByteByByteShowThePictureTheyHold) {
    int compared = 0;
    for (const auto& sample : test::sampleFiles()) {
        if (sample.pixels.empty()) continue;
        const auto p = decodeImage(sample.bytes);
        ASSERT_TRUE(p) << sample.name;
        EXPECT_EQ(p->pixels, sample.pixels) << sample.name;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// --- PNG

png_color_16 color16(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t grey = 0) {
    // Builds a tRNS colour: grey pictures use only gray and truecolour ones the three channels,
    // which is why grey comes as the optional fourth argument.
    png_color_16 c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    c.gray = grey;
    return c;
}

// Every case expects 3 or 4 channels and isIcon false: opaque forms widen to RGB, and forms with
// an alpha channel or tRNS widen to RGBA. By the case names, 16-bit samples keep their high byte
// while the tRNS match compares all sixteen bits.
TEST(ReadPng, EveryColourTypeBecomesEightBitRgbOrRgba) {
    const struct {
        const char* name;
        test::PngFixture fixture;
        int channels;
        Bytes pixels;
    } cases[] = {
        {"16-bit grey keeps the high byte, not rounded",
         {.width = 2,
          .colorType = PNG_COLOR_TYPE_GRAY,
          .bitDepth = 16,
          .rows = {0x80, 0xff, 0x12, 0x34}},
         3,
         {0x80, 0x80, 0x80, 0x12, 0x12, 0x12}},
        {"1-bit grey widens to 0 and 255",
         {.width = 3, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1, .rows = {0b10100000}},
         3,
         {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"grey with tRNS gains alpha",
         {.width = 2,
          .colorType = PNG_COLOR_TYPE_GRAY,
          .rows = {50, 60},
          .transparentColor = color16(0, 0, 0, 50)},
         4,
         {50, 50, 50, 0, 60, 60, 60, 255}},
        {"16-bit truecolour with tRNS matches all sixteen bits",
         {.width = 2,
          .bitDepth = 16,
          .rows = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x12, 0x35, 0x56, 0x78, 0x9a, 0xbc},
          .transparentColor = color16(0x1234, 0x5678, 0x9abc)},
         4,
         {0x12, 0x56, 0x9a, 0, 0x12, 0x56, 0x9a, 255}},
        {"2-bit palette with tRNS",
         {.width = 2,
          .colorType = PNG_COLOR_TYPE_PALETTE,
          .bitDepth = 2,
          .rows = {0b01100000},
          .palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
          .paletteAlpha = {255, 128}},
         4,
         {4, 5, 6, 128, 7, 8, 9, 255}},
        {"grey and alpha",
         {.width = 1, .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = {77, 33}},
         4,
         {77, 77, 77, 33}},
        {"16-bit RGBA",
         {.width = 1,
          .colorType = PNG_COLOR_TYPE_RGBA,
          .bitDepth = 16,
          .rows = {1, 0xff, 2, 0xff, 3, 0xff, 4, 0xff}},
         4,
         {1, 2, 3, 4}},
        {"fully transparent pixels keep their stored colours",
         {.width = 2, .colorType = PNG_COLOR_TYPE_RGBA, .rows = {200, 100, 50, 0, 10, 20, 30, 0}},
         4,
         {200, 100, 50, 0, 10, 20, 30, 0}},
    };
    for (const auto& c : cases) {
        const auto p = decodeImage(test::makePng(c.fixture));
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->channels, c.channels) << c.name;
        EXPECT_EQ(p->pixels, c.pixels) << c.name;
        EXPECT_FALSE(p->isIcon) << c.name;
    }
}

// The fixture rows are the raster's 9 rows of 11 × 3 = 33 bytes. At 11×9 the Adam7 passes cover
// partial 8×8 blocks, and the decoded bytes must still equal the rows exactly.
TEST(ReadPng, InterlacedFileLoadsEveryPass) {
    const Raster r = test::noiseRaster(11, 9, 21);
    test::PngFixture fixture{.width = 11, .height = 9, .interlaced = true};
    for (int y = 0; y < 9; ++y) fixture.rows.insert(fixture.rows.end(), r.row(y), r.row(y) + 33);
    const auto p = decodeImage(test::makePng(fixture));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, fixture.rows);
}

// --- JPEG

TEST(ReadJpeg, CmykAndYcckBecomeRgbThroughTheBlackChannel) {
    // Flat pictures: CMYK survives the transform exactly at quality 100; YCCK goes through a
    // colour conversion and back, which may round.
    const struct {
        // The colour space written into the file, while the fixture's input is always CMYK.
        J_COLOR_SPACE stored;
        Bytes cmyk;
        Bytes rgb;
        // The largest difference allowed per byte.
        int tolerance;
    } cases[] = {
        {JCS_CMYK, {255, 0, 0, 255}, {255, 0, 0}, 0},
        {JCS_CMYK, {255, 255, 255, 128}, {128, 128, 128}, 0},
        {JCS_YCCK, {255, 0, 0, 255}, {255, 0, 0}, 2},
        {JCS_YCCK, {255, 255, 255, 128}, {128, 128, 128}, 2},
    };
    // Each case is a flat 16×16 picture that repeats one four-byte CMYK value; decoded byte i is
    // checked against channel i % 3 of the expected colour, so byte 5 is compared with blue.
    for (const auto& c : cases) {
        test::JpegFixture fixture{
            .width = 16, .height = 16, .components = 4, .input = JCS_CMYK, .stored = c.stored};
        for (int i = 0; i < 16 * 16; ++i)
            fixture.pixels.insert(fixture.pixels.end(), c.cmyk.begin(), c.cmyk.end());
        const auto p = decodeImage(test::makeJpeg(fixture));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->channels, 3);
        // ASSERT_NEAR stops at the first bad byte instead of reporting up to 16 × 16 × 3 = 768 of
        // them.
        for (std::size_t i = 0; i < p->pixels.size(); ++i)
            ASSERT_NEAR(p->pixels[i], c.rgb[i % 3], c.tolerance)
                << "byte " << i << " of " << (c.stored == JCS_CMYK ? "CMYK" : "YCCK");
    }
}

// A one-component grey JPEG still decodes to three channels, each equal to the grey value. The
// flat progressive 24×16 picture must keep its size, and its first pixel's first two channels must
// land within 3 of the encoded 200 and 40.
TEST(ReadJpeg, GreyAndProgressiveFilesLoadAsRgb) {
    test::JpegFixture grey{.width = 8,
                           .height = 8,
                           .components = 1,
                           .input = JCS_GRAYSCALE,
                           .stored = JCS_GRAYSCALE,
                           .pixels = Bytes(64, 90)};
    const auto g = decodeImage(test::makeJpeg(grey));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->channels, 3);
    EXPECT_EQ(head(*g, 1), (Bytes{90, 90, 90}));

    test::JpegFixture progressive{.width = 24, .height = 16, .progressive = true};
    for (int i = 0; i < 24 * 16; ++i) test::append(progressive.pixels, {200, 40, 40});
    const auto p = decodeImage(test::makeJpeg(progressive));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 24);
    EXPECT_EQ(p->height, 16);
    EXPECT_NEAR(p->pixels[0], 200, 3);
    EXPECT_NEAR(p->pixels[1], 40, 3);
}

TEST(ReadJpeg, FormsWeDoNotDecodeAreUnsupported) {
    test::JpegFixture twoChannels{.components = 2,
                                  .input = JCS_UNKNOWN,
                                  .stored = JCS_UNKNOWN,
                                  .pixels = Bytes(8 * 8 * 2, 100)};
    Bytes twelveBit = test::makeJpeg({.pixels = Bytes(8 * 8 * 3, 100)});
    twelveBit[test::jpegFrameAt(twelveBit) + 4] = 12;  // the sample precision
    Bytes lossless = test::makeJpeg({.pixels = Bytes(8 * 8 * 3, 100)});
    lossless[test::jpegFrameAt(lossless) + 1] = 0xc3;  // the frame marker

    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"unrecognised colour space", test::makeJpeg(twoChannels)},
        {"12-bit samples", twelveBit},
        {"lossless", lossless},
    };
    for (const auto& c : cases) {
        // Checking the kind first shows the patched files still carry a JPEG signature, so
        // Unsupported comes from the decoder turning down the form, not from recognition.
        ASSERT_EQ(recognise(c.file), FileKind::Jpeg) << c.name;
        const Decoded p = decodeImage(c.file);
        EXPECT_FALSE(p) << c.name;
        EXPECT_EQ(p.error(), DecodeError::Unsupported) << c.name;
    }
}

// --- BMP

Bytes table(std::initializer_list<Bytes> rgbColours) {
    // Turns RGB triples into four-byte blue, green, red, zero table entries: {255, 0, 0} becomes
    // {0, 0, 255, 0}.
    Bytes out;
    for (const Bytes& c : rgbColours) test::append(out, {c[2], c[1], c[0], 0});
    return out;
}

// The three-byte entries of the 12-byte header.
Bytes shortTable(std::initializer_list<Bytes> rgbColours) {
    // Same order without the fourth byte: {255, 0, 0} becomes {0, 0, 255}.
    Bytes out;
    for (const Bytes& c : rgbColours) test::append(out, {c[2], c[1], c[0]});
    return out;
}

// Every case expects the fixture's width, the magnitude of its height and three channels. By the
// case names, each bit depth, compression and header size comes out as 8-bit RGB, top row first,
// and forms such as 2 bits per pixel or 16 bits with compression 4 still give a black picture
// instead of an error.
TEST(ReadBmp, EveryStoredFormDecodes) {
    const Bytes red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
    const struct {
        const char* name;
        test::BmpFixture fixture;
        Bytes pixels;  // RGB, top row first
    } cases[] = {
        {"1-bit is black and white whatever the table holds",
         {.width = 3,
          .bitsPerPixel = 1,
          .colorTable = table({red, blue}),
          .pixels = {0b01000000, 0, 0, 0}},
         {0, 0, 0, 255, 255, 255, 0, 0, 0}},
        {"4-bit, high half first",
         {.width = 7,
          .bitsPerPixel = 4,
          .colorTable = table({red, blue, green, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}),
          .pixels = {0x21, 0x03, 0x45, 0x60}},
         {0, 255, 0, 0, 0, 255, 255, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0}},
        {"8-bit, index past the table is black",
         {.width = 2,
          .bitsPerPixel = 8,
          .colorsUsed = 2,
          .colorTable = table({red, blue}),
          .pixels = {1, 7, 0, 0}},
         {0, 0, 255, 0, 0, 0}},
        {"16-bit 5-5-5 times 8",
         {.width = 1, .bitsPerPixel = 16, .pixels = {0x21, 0x7c, 0, 0}},  // red 31, green 1, blue 1
         {248, 8, 8}},
        {"16-bit 5-6-5 bit fields",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0xf800, 0x7e0, 0x1f},
          .pixels = {0x21, 0xf8, 0, 0}},  // 31, 1, 1
         {248, 4, 8}},
        {"16-bit bit fields with no masks before the pixels are 5-6-5",
         {.width = 1,
          .height = 3,
          .bitsPerPixel = 16,
          .compression = 3,
          // Stored rows that would read as 5-5-5 masks.
          .pixels = {0x00, 0x7c, 0, 0, 0xe0, 0x03, 0, 0, 0x1f, 0, 0, 0}},
         {0, 0, 248, 0, 124, 0, 120, 128, 0}},
        {"16-bit 5-5-5 bit fields",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0x7c00, 0x3e0, 0x1f},
          .pixels = {0x21, 0x7c, 0, 0}},
         {248, 8, 8}},
        {"16-bit 4-4-4-4 bit fields widen by shifting left",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0xf00, 0xf0, 0xf},
          .pixels = {0xa5, 0xf1, 0, 0}},
         {16, 160, 80}},
        {"16-bit masks inside a 108-byte header, with an alpha mask",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 6,
          .infoSize = 108,
          .masks = {0x7c00, 0x3e0, 0x1f, 0x8000},
          .pixels = {0x21, 0xfc, 0, 0}},
         {248, 8, 8}},
        {"32-bit bit fields, red in the lowest byte",
         {.width = 1,
          .bitsPerPixel = 32,
          .compression = 3,
          .masks = {0xff, 0xff00, 0xff0000},
          .pixels = {1, 2, 3, 99}},
         {1, 2, 3}},
        {"32-bit 10-10-10-2 bit fields keep each channel's high 8 bits",
         {.width = 1,
          .bitsPerPixel = 32,
          .compression = 3,
          .masks = {0x3ff00000, 0xffc00, 0x3ff},
          .pixels = {0x01, 0xfd, 0x53, 0x2c}},  // 0x2c5, 0x0ff, 0x101
         {0xb1, 0x3f, 0x40}},
        {"overlapping masks leave 16 bits 5-6-5",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0x7c00, 0x7e0, 0x1f},
          .pixels = {0x21, 0xf8, 0, 0}},
         {248, 4, 8}},
        {"a mask of more than one run leaves 32 bits blue, green, red",
         {.width = 1,
          .bitsPerPixel = 32,
          .compression = 3,
          .masks = {0xff00ff, 0xff00, 0xff000000},
          .pixels = {1, 2, 3, 99}},
         {3, 2, 1}},
        {"a mask past the 16 bits of the pixel leaves 5-6-5",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0x1f0000, 0x3e0, 0x1f},
          .pixels = {0x21, 0xf8, 0, 0}},
         {248, 4, 8}},
        {"a zero mask with an alpha mask is a black picture",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 6,
          .masks = {0, 0x3e0, 0x1f, 0x8000},
          .pixels = {0x21, 0x7c, 0, 0}},
         {0, 0, 0}},
        {"OS/2 2.x 64-byte header: compression 3 is no bit fields",
         {.width = 1,
          .bitsPerPixel = 16,
          .compression = 3,
          .infoSize = 64,
          .masks = {0x7c00, 0x3e0, 0x1f},
          .pixels = {0x21, 0x7c, 0, 0}},
         {120, 132, 8}},
        {"OS/2 2.x 16-byte header has no compression field",
         {.width = 2,
          .bitsPerPixel = 8,
          .infoSize = 16,
          .colorTable = table({{0, 0, 1}, red}),  // reads as compression 1 (RLE8) at offset 30
          .pixels = {1, 0, 0, 0}},
         {255, 0, 0, 0, 0, 1}},
        {"OS/2 1.x: 16-bit sizes, three-byte entries, the table ends where the pixels begin",
         {.width = 3,
          .bitsPerPixel = 8,
          .infoSize = 12,
          .colorTable = shortTable({red, blue}),
          .pixels = {1, 0, 2, 0}},
         {0, 0, 255, 255, 0, 0, 0, 0, 0}},
        {"24-bit, bottom row first, rows padded",
         {.width = 1, .height = 2, .pixels = {1, 2, 3, 0, 4, 5, 6, 0}},
         {6, 5, 4, 3, 2, 1}},
        {"24-bit, negative height stores the top row first",
         {.width = 1, .height = -2, .pixels = {1, 2, 3, 0, 4, 5, 6, 0}},
         {3, 2, 1, 6, 5, 4}},
        {"32-bit, fourth byte ignored",
         {.width = 1, .bitsPerPixel = 32, .pixels = {1, 2, 3, 99}},
         {3, 2, 1}},
        {"last row may lack its padding", {.width = 1, .pixels = {1, 2, 3}}, {3, 2, 1}},
        {"RLE8: run, literal with fill byte, end of line, jump, end of picture",
         {.width = 4,
          .height = 3,
          .bitsPerPixel = 8,
          .compression = 1,
          .colorTable = table({{0, 0, 0}, red, blue, green}),
          .pixels = {2, 1, 0, 3, 2, 3, 2, 0,  // bottom row: red red | blue green blue
                     0, 0,                    // end of line
                     0, 2, 1, 1,              // jump to x 1 of the top row
                     1, 3,                    // green
                     0, 1}},
         {0,   0, 0, 0,   255, 0, 0, 0, 0,   0, 0,   0,  // top: black green black black
          0,   0, 0, 0,   0,   0, 0, 0, 0,   0, 0,   0,  // middle: skipped
          255, 0, 0, 255, 0,   0, 0, 0, 255, 0, 255, 0}},
        {"RLE4: runs alternate halves, literals packed two to a byte",
         {.width = 4,
          .height = 1,
          .bitsPerPixel = 4,
          .compression = 2,
          .colorTable = table({{0, 0, 0}, red, blue, green}),
          .pixels = {3, 0x12, 0, 3, 0x30, 0, 0, 1}},
         {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 255, 0}},
        {"16-bit with another compression is a black picture",
         {.width = 2, .bitsPerPixel = 16, .compression = 4},
         {0, 0, 0, 0, 0, 0}},
        {"2 bits per pixel is a black picture",
         {.width = 2, .bitsPerPixel = 2},
         {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto p = decodeImage(test::makeBmp(c.fixture));
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->width, c.fixture.width) << c.name;
        // A negative height stores the top row first, so the decoded height is its magnitude: -2
        // gives 2.
        EXPECT_EQ(p->height, std::abs(c.fixture.height)) << c.name;
        EXPECT_EQ(p->channels, 3) << c.name;
        EXPECT_EQ(p->pixels, c.pixels) << c.name;
    }
}

// At width 2 and 24 bits each row is 6 pixel bytes plus 2 fill bytes, so the two rows take 16
// bytes. Cutting 2 bytes leaves the last row its 6 pixel bytes and still decodes, but cutting 3,
// or keeping only the first 54 bytes, must give CutShort.
TEST(ReadBmp, PixelDataEndingEarlyFails) {
    test::BmpFixture fixture{.width = 2, .height = 2, .pixels = Bytes(16, 7)};
    const Bytes whole = test::makeBmp(fixture);
    ASSERT_TRUE(decodeImage(whole));
    // The last row needs its six pixel bytes; its two fill bytes may be missing.
    EXPECT_TRUE(decodeImage(Bytes(whole.begin(), whole.end() - 2)));
    for (const std::size_t length : {whole.size() - 3, std::size_t{54}}) {
        const Decoded cut = decodeImage(Bytes(whole.begin(), whole.begin() + length));
        EXPECT_FALSE(cut) << length;
        EXPECT_EQ(cut.error(), DecodeError::CutShort) << length;
    }
}

// --- icons

// A 32-bit bitmap entry of one colour, its own alpha; stored rows equal, so orientation is moot.
Bytes solidIconImage(int size, Bytes bgra) {
    // Repeats bgra size × size times for the pixels and passes an all-zero mask of 4 bytes for
    // each of the size rows: 64 bytes for size 16.
    Bytes rows;
    for (int i = 0; i < size * size; ++i) rows.insert(rows.end(), bgra.begin(), bgra.end());
    return test::iconBitmap(size, size, 32, {}, rows, Bytes(size * 4, 0));
}

// The first entry's 16×16 size decides. Of the entries with that size, the 32-bit ones beat the
// 4-bit first entry, and the earlier of the two 32-bit ones wins: its stored BGRA {30, 20, 10,
// 200} comes back as RGBA {10, 20, 30, 200}. The 32×32 entry is never chosen.
TEST(ReadIcon, SameSizeAsTheFirstWithMoreBitsWins) {
    const Bytes fourBit =
        test::iconBitmap(16, 16, 4, table({{9, 9, 9}}), Bytes(16 * 8, 0), Bytes(16 * 4, 0));
    const Bytes icon = test::makeIcon({
        {.width = 16, .height = 16, .bitsPerPixel = 4, .image = fourBit},
        {.width = 32,
         .height = 32,
         .bitsPerPixel = 32,
         .image = solidIconImage(32, {1, 1, 1, 255})},
        {.width = 16,
         .height = 16,
         .bitsPerPixel = 32,
         .image = solidIconImage(16, {30, 20, 10, 200})},
        {.width = 16,
         .height = 16,
         .bitsPerPixel = 32,
         .image = solidIconImage(16, {2, 2, 2, 255})},
    });
    const auto p = decodeImage(icon);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isIcon);
    EXPECT_EQ(p->width, 16);
    EXPECT_EQ(p->channels, 4);
    EXPECT_EQ(head(*p, 1), (Bytes{10, 20, 30, 200}));
}

// A 32-bit bitmap entry with bit fields: the masks follow the header.
Bytes bitFieldIconImage(const Bytes& rows, const Bytes& mask, std::vector<std::uint32_t> masks) {
    // Puts the masks right after the header, then patches the compression to 3 and the colours
    // used to 0, so the decoder reads the masks where a colour table would otherwise be.
    Bytes stored;
    for (const std::uint32_t m : masks) test::appendLe32(stored, m);
    Bytes image = test::iconBitmap(2, 2, 32, stored, rows, mask);
    test::putLe32(image, 16, 3);  // compression
    test::putLe32(image, 32, 0);  // colours used
    return image;
}

// Stored rows run bottom first while each expected list runs top first, so the mask's pixel lands
// at index 2. With their own alpha the stored alphas 0, 60, 120, 180 come back as {120, 180, 0,
// 60}, as the stored top row 120, 180 comes out first.
TEST(ReadIcon, TransparencyComesFromTheMaskOrTheAlphaChannel) {
    // 2×2 entries; the mask marks the stored first row's left pixel (the bottom-left) transparent.
    const Bytes mask{0x80, 0, 0, 0, 0, 0, 0, 0};
    const Bytes eightBit =
        test::iconBitmap(2, 2, 8, table({{0, 0, 0}, {250, 0, 0}}), Bytes(8, 1), mask);
    Bytes rows32;
    for (int i = 0; i < 4; ++i)
        test::append(rows32, {0, 0, 250, static_cast<std::uint8_t>(i * 60)});
    Bytes noAlpha;
    for (int i = 0; i < 4; ++i) test::append(noAlpha, {0, 0, 250, 0});
    Bytes redFirst;  // red, green, blue, alpha
    for (int i = 0; i < 4; ++i)
        test::append(redFirst, {250, 0, 0, static_cast<std::uint8_t>(i * 60)});
    Bytes redLast;  // unused, blue, green, red: the fourth byte is colour
    for (int i = 0; i < 4; ++i) test::append(redLast, {0, 0, 0, 250});
    test::PngFixture png{.width = 2, .height = 2};
    for (int i = 0; i < 4; ++i) test::append(png.rows, {250, 0, 0});

    const struct {
        const char* name;
        Bytes image;
        Bytes alpha;  // top row first
    } cases[] = {
        {"8-bit with mask", eightBit, {255, 255, 0, 255}},
        {"32-bit with its own alpha",
         test::iconBitmap(2, 2, 32, {}, rows32, mask),
         {120, 180, 0, 60}},
        {"32-bit whose alpha is all zero uses the mask",
         test::iconBitmap(2, 2, 32, {}, noAlpha, mask),
         {255, 255, 0, 255}},
        {"32-bit bit fields, red first, with its own alpha",
         bitFieldIconImage(redFirst, mask, {0xff, 0xff00, 0xff0000}),
         {120, 180, 0, 60}},
        {"32-bit bit fields whose colours fill the fourth byte use the mask",
         bitFieldIconImage(redLast, mask, {0xff000000, 0xff0000, 0xff00}),
         {255, 255, 0, 255}},
        {"32-bit without alpha or mask is opaque",
         test::iconBitmap(2, 2, 32, {}, noAlpha, {}),
         {255, 255, 255, 255}},
        {"embedded PNG without alpha is opaque", test::makePng(png), {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        const auto p = decodeImage(test::makeIcon({{.width = 2, .height = 2, .image = c.image}}));
        ASSERT_TRUE(p) << c.name;
        EXPECT_TRUE(p->isIcon) << c.name;
        ASSERT_EQ(p->channels, 4) << c.name;
        Bytes alpha;
        // Alpha is every fourth byte, starting at index 3.
        for (std::size_t i = 3; i < p->pixels.size(); i += 4) alpha.push_back(p->pixels[i]);
        EXPECT_EQ(alpha, c.alpha) << c.name;
        // Every case stores red 250 with zero green and blue, so whichever path decoded it, the
        // first pixel must be {250, 0, 0} with the case's first alpha.
        EXPECT_EQ(head(*p, 1), (Bytes{250, 0, 0, c.alpha[0]})) << c.name;
    }
}

}  // namespace
}  // namespace lumipad
