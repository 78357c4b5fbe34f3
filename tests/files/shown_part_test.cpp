// A decoder keeps only the top-left 480 × 480 of a picture, and those pixels are exactly what
// decoding the whole picture gives: libpng's own expansion for PNG, a whole libjpeg decode for
// JPEG, the stored pixels for BMP and icons. Pictures larger than 480 one way or both, and
// small ones, in every stored form.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <random>

#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/picture_bytes.h"

namespace lumipad {
namespace {

using test::Bytes;

// The top-left of a whole picture must be what the decoder kept.
void expectShownPart(const Picture& shown, int width, int height, int channels,
                     const std::uint8_t* whole, const std::string& what) {
    // A picture larger than the shown side one way or both is cut to it, and a smaller one keeps
    // its own size, so a 37×41 PNG must come back 37×41 while a 490×485 one comes back square.
    ASSERT_EQ(shown.width, std::min(width, kShownSide)) << what;
    ASSERT_EQ(shown.height, std::min(height, kShownSide)) << what;
    ASSERT_EQ(shown.channels, channels) << what;
    // The kept rows are packed at the shown width, but the whole picture's rows keep the full
    // width, so each comparison takes only the leading bytes of a whole row; that is the top-left
    // crop.
    const std::size_t row = static_cast<std::size_t>(shown.width) * channels;
    for (int y = 0; y < shown.height; ++y) {
        const auto* expected = whole + static_cast<std::size_t>(y) * width * channels;
        const auto* got = shown.pixels.data() + y * row;
        if (!std::equal(got, got + row, expected)) {
            // The mismatch gives a byte offset, and dividing by the channel count names the pixel;
            // FAIL() returns from this function, so only the first differing row is reported.
            const auto at = std::mismatch(got, got + row, expected).first - got;
            FAIL() << what << ": row " << y << " differs at pixel " << at / channels;
        }
    }
}

// --- PNG: stored samples from a small alphabet, so that tRNS colours do occur.

enum class Transparency { None, Chunk, ChunkPastBitDepth, ShortTables };

struct PngCase {
    int colorType;
    int bitDepth;
    bool interlaced;
    Transparency transparency;
    int width;
    int height;
};

// The table of suffixes is indexed by the Transparency value, so its order must follow the enum's.
std::string nameOf(const PngCase& c) {
    static const char* const kTransparency[] = {"", " tRNS", " tRNS past depth", " short tables"};
    return "colour type " + std::to_string(c.colorType) + ", " + std::to_string(c.bitDepth) +
           " bits" + (c.interlaced ? ", interlaced" : "") +
           kTransparency[static_cast<int>(c.transparency)] + ", " + std::to_string(c.width) + "x" +
           std::to_string(c.height);
}

// Grey and palette both store one sample per pixel; for a palette that sample is the index.
int samplesOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

// PLTE and tRNS as the case asks for them.
Bytes colourChunks(const PngCase& c) {
    // A fixed seed gives the same palette and alphas on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        // ShortTables keeps half the full table plus one entry: at 2 bits that is 4/2+1 = 3
        // colours, and 3/2+1 = 2 alphas, each fewer than the stored indices can name.
        const int entries = c.transparency == Transparency::ShortTables ? (1 << c.bitDepth) / 2 + 1
                                                                        : 1 << c.bitDepth;
        Bytes palette;
        for (int i = 0; i < entries * 3; ++i) palette.push_back(byte());
        Bytes chunks = test::pngChunk("PLTE", palette);
        if (c.transparency != Transparency::None) {
            Bytes alphas(c.transparency == Transparency::ShortTables ? entries / 2 + 1 : entries);
            for (auto& a : alphas) a = byte();
            chunks = test::concat({chunks, test::pngChunk("tRNS", alphas)});
        }
        return chunks;
    }
    // Colour types with their own alpha get no tRNS, and neither do grey or RGB cases without
    // transparency.
    if (c.transparency == Transparency::None || (c.colorType & PNG_COLOR_MASK_ALPHA) != 0)
        return {};
    // 0x55 bytes are among the samples; past the bit depth, only the low bits count.
    const std::uint8_t high = c.transparency == Transparency::ChunkPastBitDepth ? 0x7f : 0x55;
    // The tRNS value is two bytes per sample, high then low. At 4 bits the low byte 0x05 names the
    // sample 5, which the stored bytes 0x55, 0x05 and 0x50 all hold; a high byte of 0x7f gives a
    // value past the bit depth.
    const std::uint8_t low = c.bitDepth < 8 ? (c.bitDepth == 1 ? 0x01 : 0x05) : 0x55;
    Bytes value;
    for (int i = 0; i < samplesOf(c.colorType); ++i) test::append(value, {high, low});
    return test::pngChunk("tRNS", value);
}

Bytes storedData(const PngCase& c) {
    // The alphabet holds bytes whose bits or nibbles equal the tRNS values, so transparent colours
    // really occur in the stored samples.
    static const std::uint8_t kAlphabet[] = {0x00, 0x55, 0xaa, 0xff, 0x05, 0x50};
    // The seed depends on the width and colour type, so the cases differ from one another yet stay
    // the same from run to run.
    std::uint32_t state = static_cast<std::uint32_t>(c.width * 7 + c.colorType);
    Bytes stored;
    // Interlaced data is stored as seven Adam7 passes of reduced size. A pass with no columns or
    // rows stores nothing: a 3-wide picture has no columns in pass 1, which starts at column 4.
    const int passes = c.interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const std::uint32_t columns = c.interlaced ? PNG_PASS_COLS(c.width, pass) : c.width;
        const std::uint32_t rows = c.interlaced ? PNG_PASS_ROWS(c.height, pass) : c.height;
        if (columns == 0 || rows == 0) continue;
        // Rows are rounded up to whole bytes: 37 one-bit grey samples take (37 + 7) / 8 = 5 bytes.
        const std::size_t rowBytes =
            (std::size_t{columns} * samplesOf(c.colorType) * c.bitDepth + 7) / 8;
        for (std::uint32_t r = 0; r < rows; ++r) {
            stored.push_back(0);  // filter None: the samples are as written
            for (std::size_t i = 0; i < rowBytes; ++i) {
                state = state * 1664525u + 1013904223u;
                // The top byte of the state chooses a letter, since its high bits vary more than
                // its low ones.
                stored.push_back(kAlphabet[(state >> 24) % 6]);
            }
        }
    }
    return stored;
}

std::vector<PngCase> pngCases() {
    std::vector<PngCase> cases;
    const std::pair<int, std::vector<int>> kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    for (const auto& [colorType, depths] : kinds)
        for (int depth : depths)
            for (Transparency t : {Transparency::None, Transparency::Chunk,
                                   Transparency::ChunkPastBitDepth, Transparency::ShortTables}) {
                const bool palette = colorType == PNG_COLOR_TYPE_PALETTE;
                if (t == Transparency::ShortTables && !palette) continue;
                // There are no bits past a 16-bit depth for a value to spill into, and a palette's
                // tRNS holds alphas rather than a colour.
                if (t == Transparency::ChunkPastBitDepth && (palette || depth == 16)) continue;
                if (t != Transparency::None && (colorType & PNG_COLOR_MASK_ALPHA) != 0) continue;
                for (bool interlaced : {false, true}) {
                    // 490×485 is cut both ways and 37×41 is not cut at all, each both plain and
                    // interlaced.
                    cases.push_back({colorType, depth, interlaced, t, 490, 485});
                    cases.push_back({colorType, depth, interlaced, t, 37, 41});
                }
            }
    // 481×5 crosses the shown side one way by a single column; 3×1000 at one bit leaves some
    // interlace passes empty.
    cases.push_back({PNG_COLOR_TYPE_RGB, 8, true, Transparency::None, 481, 5});
    cases.push_back({PNG_COLOR_TYPE_GRAY, 1, true, Transparency::None, 3, 1000});
    return cases;
}

TEST(ShownPart, PngPixelsAreLibpngsOwnExpansion) {
    for (const PngCase& c : pngCases()) {
        const Bytes file = test::pngOfStoredData(c.width, c.height, c.bitDepth, c.colorType,
                                                 c.interlaced, colourChunks(c), storedData(c));
        // libpng's own full decode is the reference, and the decoder's pixels must equal its
        // top-left.
        const auto whole = test::referencePngDecode(file);
        ASSERT_TRUE(whole) << nameOf(c);
        const Decoded shown = decodeImage(file);
        ASSERT_TRUE(shown) << nameOf(c);
        expectShownPart(*shown, whole->width, whole->height, whole->channels, whole->pixels.data(),
                        nameOf(c));
    }
}

// --- JPEG: gradients with grain, in every sampling, coding and colour space we read.

Bytes photoPixels(int width, int height, int components) {
    // A fixed seed keeps the grain repeatable; each component uses a different slope, so the
    // channels differ.
    std::mt19937 random(5);
    Bytes pixels(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                pixels[(static_cast<std::size_t>(y) * width + x) * components + c] =
                    static_cast<std::uint8_t>((x * (c + 1) + y * (3 - c)) / 4 + random() % 16);
    return pixels;
}

TEST(ShownPart, JpegPixelsAreThoseOfAWholeDecode) {
    const struct {
        const char* name;
        test::JpegFixture fixture;
    } forms[] = {
        {"4:2:0", {}},
        {"4:2:2", {.lumaSampling = {{2, 1}}}},
        {"4:4:0", {.lumaSampling = {{1, 2}}}},
        {"4:1:1", {.lumaSampling = {{4, 1}}}},
        {"4:4:4", {.subsampled = false}},
        {"grey", {.components = 1, .input = JCS_GRAYSCALE, .stored = JCS_GRAYSCALE}},
        {"CMYK", {.components = 4, .input = JCS_CMYK, .stored = JCS_CMYK}},
        {"YCCK", {.components = 4, .input = JCS_CMYK, .stored = JCS_YCCK}},
        {"RGB", {.stored = JCS_RGB, .subsampled = false}},
        {"progressive", {.progressive = true}},
        {"restart markers", {.restartInterval = 5}},
        {"arithmetic coding", {.arithmetic = true}},
    };
    // 520 wide: cropped, yet within one margin of the uncropped width.
    const std::pair<int, int> sizes[] = {{700, 530}, {1000, 490}, {490, 700}, {520, 24}, {33, 20}};
    for (const auto& form : forms) {
        for (const auto& [width, height] : sizes) {
            // Each size starts from a fresh copy of the form's settings, so one size's pixels
            // never carry into the next.
            test::JpegFixture fixture = form.fixture;
            fixture.width = width;
            fixture.height = height;
            fixture.quality = 90;
            fixture.pixels = photoPixels(width, height, fixture.components);
            const Bytes file = test::makeJpeg(fixture);
            const std::string what =
                std::string(form.name) + " " + std::to_string(width) + "x" + std::to_string(height);
            const auto whole = test::referenceJpegDecode(file);
            ASSERT_TRUE(whole) << what;
            const Decoded shown = decodeImage(file);
            ASSERT_TRUE(shown) << what;
            Bytes packed;
            // The reference rows are packed at three bytes per pixel with no padding, the layout
            // expectShownPart steps through; every form, grey and CMYK included, is compared as
            // RGB.
            for (int y = 0; y < whole->height(); ++y)
                packed.insert(packed.end(), whole->row(y), whole->row(y) + whole->width() * 3);
            expectShownPart(*shown, width, height, 3, packed.data(), what);
        }
    }
}

// --- BMP and icons: the stored pixels, bottom row first unless the height is negative.

TEST(ShownPart, BmpRowsAreTheStoredOnes) {
    // 700×530 is cut both ways.
    const int width = 700, height = 530;
    const Raster picture = test::noiseRaster(width, height, 3);
    for (bool topDown : {false, true}) {
        Bytes rows;
        for (int r = 0; r < height; ++r) {
            // Bottom-up files store the last picture row first; a negative height marks top-down
            // storage, first row first.
            const std::uint8_t* p = picture.row(topDown ? r : height - 1 - r);
            for (int x = 0; x < width; ++x)
                test::append(rows, {p[x * 3 + 2], p[x * 3 + 1], p[x * 3]});
            // Rows are padded to four bytes; 700 × 3 = 2100 is already a multiple of four, so
            // nothing is added here.
            rows.resize(rows.size() + (4 - width * 3 % 4) % 4);
        }
        const Decoded shown = decodeImage(
            test::makeBmp({.width = width, .height = topDown ? -height : height, .pixels = rows}));
        ASSERT_TRUE(shown) << topDown;
        Bytes whole;
        for (int y = 0; y < height; ++y)
            whole.insert(whole.end(), picture.row(y), picture.row(y) + width * 3);
        expectShownPart(*shown, width, height, 3, whole.data(), topDown ? "top down" : "bottom up");
    }
}

TEST(ShownPart, RunLengthsPastTheShownColumnsAndRows) {
    // Each stored row: 300 pixels of colour 1, 300 of colour 2, then the end of the line; the
    // top rows of the picture are the last ones stored.
    const int width = 700, height = 600;
    Bytes data;
    // Each run is (count, index): 255 + 45 = 300 pixels of index 1, then 300 of index 2, then (0,
    // 0) ends the line.
    for (int r = 0; r < height; ++r) test::append(data, {255, 1, 45, 1, 255, 2, 45, 2, 0, 0});
    // The pair (0, 1) ends the bitmap after all 600 rows.
    test::append(data, {0, 1});
    // Table entries are blue, green, red, unused, so index 1 is red 30, green 20, blue 10.
    const Bytes table = {0, 0, 0, 0, 10, 20, 30, 0, 40, 50, 60, 0};
    const Decoded shown = decodeImage(test::makeBmp({.width = width,
                                                     .height = height,
                                                     .bitsPerPixel = 8,
                                                     .compression = 1,
                                                     .colorTable = table,
                                                     .pixels = data}));
    ASSERT_TRUE(shown);
    Bytes whole;
    // Every row is the same, so flipping the stored order changes nothing; within the 480 shown
    // columns, 300 are of colour 1 and the rest of colour 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            test::append(whole, x < 300 ? std::initializer_list<std::uint8_t>{30, 20, 10}
                                        : std::initializer_list<std::uint8_t>{60, 50, 40});
    expectShownPart(*shown, width, height, 3, whole.data(), "RLE8");
}

// An icon whose opacity comes from its own pixels only if some pixel anywhere has any: here the
// one such pixel lies outside the shown part, so the shown part is transparent throughout.
TEST(ShownPart, IconOpacityIsJudgedOverTheWholePicture) {
    const int width = 600, height = 500;
    for (bool anyOpacity : {false, true}) {
        Bytes colours(static_cast<std::size_t>(width) * height * 4);
        std::mt19937 random(9);
        // Every alpha byte starts at zero, so without the one pixel below, no pixel has any
        // opacity.
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>(random());
        // Stored row 0 is the picture's bottom row, below the shown part.
        if (anyOpacity) colours[(width - 1) * 4 + 3] = 9;
        // Mask rows are padded to 32 bits: (600 + 31) / 32 × 4 = 76 bytes. All zero bits leave
        // every pixel opaque when the mask decides.
        const Bytes mask(static_cast<std::size_t>((width + 31) / 32 * 4) * height, 0x00);
        const Decoded shown = decodeImage(
            test::makeIcon({{.width = 0,
                             .height = 0,
                             .image = test::iconBitmap(width, height, 32, {}, colours, mask)}}));
        ASSERT_TRUE(shown);
        Bytes whole;
        for (int y = 0; y < height; ++y) {
            // Stored rows run bottom up in blue, green, red, alpha order. The alpha expected is
            // 255 from the mask when no pixel has opacity, and otherwise the stored value, which
            // is zero throughout the shown part.
            const std::uint8_t* p =
                colours.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
            for (int x = 0; x < width; ++x, p += 4)
                test::append(
                    whole, {p[2], p[1], p[0], static_cast<std::uint8_t>(anyOpacity ? p[3] : 255)});
        }
        expectShownPart(*shown, width, height, 4, whole.data(),
                        anyOpacity ? "opacity outside the shown part" : "mask");
    }
}

}  // namespace
}  // namespace lumipad
