/*
 * Builds the files in heavyFiles(), each a few bytes that claim a huge picture or a huge chunk,
 * and pairs each with the load outcome it must give. PNGs are made by deflating one all-zero row
 * over and over, JPEGs from marker segments with no entropy data, and sparse files by truncate()
 * stretching a few signature bytes to 4 GiB − 1. Most entries wrap a maker lambda in bytes(), so a
 * file's contents are built only when its write function runs. The list itself is built on the
 * first call and kept in a function-local static.
 */
#include "support/heavy_files.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "support/picture_bytes.h"

namespace lumipad::test {

namespace {

// Big-endian: the high byte goes first, and only the low 16 bits of v are written.
void appendBe16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// The top half goes first, then the bottom half, so the four bytes run from most to least
// significant.
void appendBe32(Bytes& b, std::uint32_t v) {
    appendBe16(b, v >> 16);
    appendBe16(b, v);
}

// Always reports success, unlike the sparse writers whose truncate may fail. This gives byte-built
// files the same write signature.
bool save(const std::string& path, const Bytes& bytes) {
    writeBytes(path, bytes);
    return true;
}

// A PNG of `height` rows whose stored bytes are all zero, deflated row by row so that not even
// the test holds the inflated picture.
Bytes blankPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType) {
    // Samples per pixel follow the PNG colour type: 2 is RGB (3), 6 is RGBA (4), 4 is grey with
    // alpha (2), and anything else is 1.
    const int samples = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1;
    // Bits are rounded up to whole bytes, plus one filter-type byte per row. A width of 16384
    // gives 2049 bytes at 1 bit and 16385 bytes at 8 bits.
    const std::size_t rowBytes = (std::size_t{width} * samples * bitDepth + 7) / 8 + 1;
    const Bytes row(rowBytes, 0);
    z_stream z{};
    deflateInit(&z, 9);
    Bytes compressed;
    Bytes block(1 << 16);
    // There is one pass more than there are rows. The extra pass feeds no input and finishes the
    // stream with Z_FINISH.
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        // The same zero row is fed on every pass. zlib's next_in is not const, but deflate only
        // reads through it.
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // Output is drained in 64 KiB blocks. A full block (avail_out 0) means more output may be
        // pending, so the loop asks again.
        do {
            z.next_out = block.data();
            z.avail_out = static_cast<uInt>(block.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), block.data(), z.next_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return concat({pngSignature(), pngHeader(width, height, bitDepth, colorType),
                   pngChunk("IDAT", compressed), pngChunk("IEND", {})});
}

// A PNG signature and then nothing but a hole up to 4 GiB − 1 bytes.
bool writeSparsePng(const std::string& path) {
    // truncate extends the file with a hole, so the disk holds only the eight signature bytes. It
    // returns false where the file system refuses the size.
    writeBytes(path, pngSignature());
    return ::truncate(path.c_str(), (std::int64_t{1} << 32) - 1) == 0;
}

bool writeSparseUnknown(const std::string& path) {
    // Six readable header bytes and then the hole; the load must give UnknownKind for this one.
    writeBytes(path, Bytes{'G', 'I', 'F', '8', '9', 'a'});
    return ::truncate(path.c_str(), (std::int64_t{1} << 32) - 1) == 0;
}

// A 1×1 PNG whose next chunk, of the given type, claims a gigabyte and holds a few bytes.
Bytes chunkClaimingGigabyte(const char* type) {
    // The 1×1 header is complete. What follows is a length field with no complete chunk behind it.
    Bytes file = concat({pngSignature(), pngHeader(1, 1, 8, 2)});
    // The claimed length is 1 << 30. Only the type, the seven letters of "keyword" and a zero byte
    // follow, with no CRC and no IEND.
    appendBe32(file, 1u << 30);
    // Copies the type's characters up to its terminating zero, so a four-letter type gives four
    // bytes.
    for (const char* c = type; *c != '\0'; ++c) file.push_back(static_cast<std::uint8_t>(*c));
    for (char c : std::string("keyword")) file.push_back(static_cast<std::uint8_t>(c));
    file.push_back(0);
    return file;
}

// A file of these bytes, made when the file is written.
template <typename Make>
std::function<bool(const std::string&)> bytes(Make make) {
    // make is captured by value and runs only when the write function is called, not when the list
    // is built.
    return [make](const std::string& path) { return save(path, make()); };
}

}  // namespace

Bytes jpegWithoutData(std::uint16_t width, std::uint16_t height, bool progressive, int scans) {
    // SOI comes first, as in any JPEG.
    Bytes f{0xff, 0xd8};
    // One quantisation table of ones.
    append(f, {0xff, 0xdb, 0, 67, 0});
    // The segment length 67 counts its own two bytes, the table-id byte 0 and these 64 entries.
    f.insert(f.end(), 64, 1);
    // The marker is SOF2 for progressive and SOF0 for baseline. Length 17 is 2 + 1 precision byte
    // + 4 bytes of size + 1 component count + 3 × 3 bytes of component data.
    append(f, {0xff, static_cast<std::uint8_t>(progressive ? 0xc2 : 0xc0), 0, 17, 8});
    appendBe16(f, height);
    appendBe16(f, width);
    // Component 1 samples at 2×2 and components 2 and 3 at 1×1, all with quantisation table 0;
    // this is the 4:2:0 layout.
    append(f, {3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
    // DC table 0 and AC table 0, each a single code of length 1 for the symbol 0.
    for (std::uint8_t table : {0x00, 0x10}) {
        // Length 20 is 2 + 1 class/id byte + 16 code-length counts + 1 symbol. The counts are a 1
        // then 15 zeros, and the final byte is the symbol 0.
        append(f, {0xff, 0xc4, 0, 20, table, 1});
        f.insert(f.end(), 15, 0);
        f.push_back(0);
    }
    // A progressive first scan must carry DC only (coefficients 0 to 0). A baseline scan covers 0
    // to 63.
    const std::uint8_t lastCoefficient = progressive ? 0 : 63;
    // The first scan covers all three components with tables 0. Length 12 is 2 + 1 + 3 × 2 + 3
    // bytes of spectral and approximation fields.
    append(f, {0xff, 0xda, 0, 12, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, lastCoefficient, 0});
    // Each further scan carries component 1 alone, coefficients 1 to 63, with length 8. With scans
    // = 499 that gives 498 AC scans.
    for (int i = 1; i < scans; ++i) append(f, {0xff, 0xda, 0, 8, 1, 1, 0x00, 1, 63, 0});
    // EOI directly after the scan headers: there is no entropy data anywhere.
    append(f, {0xff, 0xd9});
    return f;
}

const std::vector<HeavyFile>& heavyFiles() {
    using E = DecodeError;
    // An outcome of std::nullopt means the file must load as a picture in spite of its claimed
    // size.
    static const std::vector<HeavyFile> files = {
        {"sparse 4 GiB - 1 starting as a PNG", writeSparsePng, E::LibraryError},
        {"sparse 4 GiB - 1 of no known kind", writeSparseUnknown, E::UnknownKind},
        {"progressive JPEG 16384x16384, 499 scans",
         bytes([] { return jpegWithoutData(16384, 16384, true, 499); }), E::TooLarge},
        {"progressive JPEG 16384x16384, 2 scans",
         bytes([] { return jpegWithoutData(16384, 16384, true, 2); }), E::TooLarge},
        // Within the memory for coefficients, but 499 passes over them are more work than allowed.
        {"progressive JPEG 4096x4096, 499 scans",
         bytes([] { return jpegWithoutData(4096, 4096, true, 499); }), E::TooLarge},
        {"progressive JPEG 4096x4096, 10 scans",
         bytes([] { return jpegWithoutData(4096, 4096, true, 10); }), std::nullopt},
        // The largest progressive picture accepted (183 MiB of coefficients), and one beyond.
        {"progressive JPEG 8000x8000, 10 scans",
         bytes([] { return jpegWithoutData(8000, 8000, true, 10); }), std::nullopt},
        {"progressive JPEG 8000x8000, 499 scans",
         bytes([] { return jpegWithoutData(8000, 8000, true, 499); }), E::TooLarge},
        {"progressive JPEG 8192x8192, 2 scans",
         bytes([] { return jpegWithoutData(8192, 8192, true, 2); }), E::TooLarge},
        {"baseline JPEG 16384x16384 without data",
         bytes([] { return jpegWithoutData(16384, 16384, false, 1); }), std::nullopt},
        {"icon of a 16384x16384 1-bit PNG", bytes([] {
             // The icon entry's one-byte width and height cannot hold 16384, so they are 0; the
             // embedded PNG carries the real size.
             return makeIcon({{.width = 0, .height = 0, .image = blankPng(16384, 16384, 1, 0)}});
         }),
         std::nullopt},
        {"BMP 16384x16384 of an unsupported depth",
         bytes([] { return makeBmp({.width = 16384, .height = 16384, .bitsPerPixel = 2}); }),
         std::nullopt},
        {"RLE8 BMP 16384x16384 ending at once", bytes([] {
             // The two data bytes 0, 1 are the RLE8 end-of-bitmap escape, so decoding ends before
             // any row is filled.
             return makeBmp({.width = 16384,
                             .height = 16384,
                             .bitsPerPixel = 8,
                             .compression = 1,
                             .pixels = {0, 1}});
         }),
         std::nullopt},
        {"1-bit PNG 16384x16384", bytes([] { return blankPng(16384, 16384, 1, 0); }), std::nullopt},
        // The most PNG data accepted: 16,384² pixels of 8-bit grey.
        {"8-bit grey PNG 16384x16384", bytes([] { return blankPng(16384, 16384, 8, 0); }),
         std::nullopt},
        {"PNG whose tEXt claims 1 GiB", bytes([] { return chunkClaimingGigabyte("tEXt"); }),
         E::CutShort},
        {"PNG whose zTXt claims 1 GiB", bytes([] { return chunkClaimingGigabyte("zTXt"); }),
         E::CutShort},
        {"PNG whose iTXt claims 1 GiB", bytes([] { return chunkClaimingGigabyte("iTXt"); }),
         E::CutShort},
        {"PNG whose sPLT claims 1 GiB", bytes([] { return chunkClaimingGigabyte("sPLT"); }),
         E::CutShort},
        {"PNG whose pCAL claims 1 GiB", bytes([] { return chunkClaimingGigabyte("pCAL"); }),
         E::CutShort},
        {"PNG whose sCAL claims 1 GiB", bytes([] { return chunkClaimingGigabyte("sCAL"); }),
         E::CutShort},
    };
    return files;
}

}  // namespace lumipad::test
