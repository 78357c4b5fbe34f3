/*
 * Builds and takes apart picture files for the codec tests. It has little-endian byte helpers;
 * PNG, JPEG, BMP and icon writers that go through libpng, libjpeg or hand-built headers; reference
 * decoders that read PNG and JPEG with the libraries alone, for comparison; and parsers that split
 * a PNG into chunks and a JPEG into marker segments so tests can edit them. The library readers
 * report errors by long jumps, so each read sits in a small function whose setjmp guards only
 * plain C data. The caller destroys the library struct after that function returns either way.
 */
#include "support/picture_bytes.h"

#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace lumipad {

// These overloads let googletest print a decode or encode error by its description in failure
// messages.
void PrintTo(DecodeError error, std::ostream* out) { *out << describe(error); }
void PrintTo(EncodeError error, std::ostream* out) { *out << describe(error); }

}  // namespace lumipad

namespace lumipad::test {

// Low byte first, written in place, so b must already hold at + 2 bytes.
void putLe16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Writes the low half first, so 0x12345678 becomes 78 56 34 12.
void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    putLe16(b, at, v);
    putLe16(b, at + 2, v >> 16);
}

// Grows the vector by two bytes and writes into the new tail.
void appendLe16(Bytes& b, std::uint32_t v) {
    b.resize(b.size() + 2);
    putLe16(b, b.size() - 2, v);
}

void appendLe32(Bytes& b, std::uint32_t v) {
    b.resize(b.size() + 4);
    putLe32(b, b.size() - 4, v);
}

void append(Bytes& b, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) b.push_back(v);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Three bytes per pixel, each the low byte of an mt19937 output. The standard fixes mt19937's
// sequence, so a seed always gives the same picture.
Raster noiseRaster(int width, int height, std::uint32_t seed) {
    Raster r(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) r.row(y)[x] = static_cast<std::uint8_t>(random());
    return r;
}

// --- PNG

namespace {

// libpng write callback; the io pointer is the output vector given to png_set_write_fn.
void appendToBytes(png_structp png, png_bytep data, std::size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

}  // namespace

// fixture.rows holds every row back to back, and the row size is taken as its total size divided
// by the height.
Bytes makePng(const PngFixture& fixture) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // A palette is written only when given. Palette alpha and a single transparent colour each go
    // out as tRNS.
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    if (!fixture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, fixture.paletteAlpha.data(),
                     static_cast<int>(fixture.paletteAlpha.size()), nullptr);
    }
    if (fixture.transparentColor) {
        png_color_16 color = *fixture.transparentColor;
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    png_write_info(png, info);
    const std::size_t rowBytes = fixture.rows.size() / fixture.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < fixture.height; ++y)
        rows.push_back(const_cast<png_bytep>(fixture.rows.data() + y * rowBytes));
    // png_write_image takes whole rows and handles the Adam7 passes itself when interlacing is
    // set.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes pngOfStoredData(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType,
                      bool interlaced, const Bytes& chunks, const Bytes& stored) {
    // The bytes in `stored` go into IDAT as they are, after compression, so a test can supply
    // filtered data that libpng would not write.
    Bytes header = pngHeader(width, height, bitDepth, colorType);
    // The header's data starts at byte 8 after the length and type. The interlace flag is its 13th
    // byte, at 20.
    header[8 + 12] = interlaced ? 1 : 0;  // the interlace byte, last of the header's data
    // The CRC covers the type and the 13 data bytes (17 bytes) and must be recomputed after the
    // patch; it sits big-endian in bytes 21 to 24.
    const auto crc = static_cast<std::uint32_t>(crc32(0, header.data() + 4, 17));
    for (int i = 0; i < 4; ++i) header[21 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    // compressBound gives a worst-case buffer, which is shrunk to the real size after compress2 at
    // level 1.
    uLongf size = compressBound(static_cast<uLong>(stored.size()));
    Bytes compressed(size);
    compress2(compressed.data(), &size, stored.data(), static_cast<uLong>(stored.size()), 1);
    compressed.resize(size);
    // Extra chunks go between the header and IDAT.
    return concat(
        {pngSignature(), header, chunks, pngChunk("IDAT", compressed), pngChunk("IEND", {})});
}

namespace {

// The io pointer is a pair of the file and a read position. A read past the end calls png_error,
// which longjmps through jumpOnError.
void readFromBytes(png_structp png, png_bytep out, std::size_t count) {
    auto* in = static_cast<std::pair<const Bytes*, std::size_t>*>(png_get_io_ptr(png));
    if (count > in->first->size() - in->second) png_error(png, "cut short");
    std::memcpy(out, in->first->data() + in->second, count);
    in->second += count;
}

void ignoreWarning(png_structp, png_const_charp) {}
// libpng requires that its error function not return, so the error jumps back to the setjmp of
// whichever read function is running.
[[noreturn]] void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool readInfoExpanded(png_structp png, png_infop info, ReferencePicture* out) {
    // A failure while reading the header or setting transforms comes back here as false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    // Expansion, 16-to-8 stripping and grey-to-RGB make the output 8-bit RGB or RGBA. Interlace
    // handling lets png_read_image fill whole rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // After png_read_update_info the channel count reflects the transforms: 3, or 4 with alpha.
    png_read_update_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    out->channels = png_get_channels(png, info);
    return true;
}

bool readImage(png_structp png, png_bytepp rows) {
    // The image read needs its own setjmp, as the one in readInfoExpanded no longer guards once
    // that function has returned.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

}  // namespace

std::optional<ReferencePicture> referencePngDecode(const Bytes& file) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    png_infop info = png_create_info_struct(png);
    // The read position lives in this frame, outside the functions that call setjmp.
    std::pair<const Bytes*, std::size_t> in{&file, 0};
    png_set_read_fn(png, &in, readFromBytes);
    ReferencePicture out;
    bool decoded = readInfoExpanded(png, info, &out);
    std::vector<png_bytep> rows;
    if (decoded) {
        // One buffer of width × height × channels, with each row pointer aimed into it.
        out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * out.channels);
        for (int y = 0; y < out.height; ++y)
            rows.push_back(out.pixels.data() +
                           static_cast<std::size_t>(y) * out.width * out.channels);
        decoded = readImage(png, rows.data());
    }
    // The structs are destroyed on both paths, and any libpng error gives nullopt.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) return std::nullopt;
    return out;
}

Bytes pngSignature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }

Bytes pngChunk(const char* type, const Bytes& data) {
    // The length is written big-endian, then four type characters, the data, and a CRC over type
    // and data. An empty IEND comes to 12 bytes.
    const auto length = static_cast<std::uint32_t>(data.size());
    Bytes out(12 + data.size());
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        out[4 + i] = static_cast<std::uint8_t>(type[i]);
    }
    std::copy(data.begin(), data.end(), out.begin() + 8);
    const auto crc = static_cast<std::uint32_t>(crc32(0, out.data() + 4, 4 + length));
    for (int i = 0; i < 4; ++i)
        out[8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return out;
}

Bytes pngHeader(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType) {
    Bytes data;
    // Width and height are each written big-endian.
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<std::uint8_t>(v >> shift));
    // After the bit depth and colour type come compression, filter and interlace, all 0, for 13
    // data bytes.
    append(data,
           {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colorType), 0, 0, 0});
    return pngChunk("IHDR", data);
}

std::vector<PngChunk> pngChunks(const Bytes& file) {
    std::vector<PngChunk> chunks;
    // Starts at byte 8, past the signature, which is not checked.
    std::size_t at = 8;
    // Stops once fewer than 12 bytes remain, so a shorter tail is ignored. A chunk whose length
    // runs past the end throws.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = static_cast<std::uint32_t>(file[at]) << 24 |
                                     file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (at + 12 + length > file.size()) throw std::runtime_error("chunk past the end");
        chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                          Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

// Inflates in 64 KiB steps for as long as inflate returns Z_OK. Only Z_STREAM_END counts as
// success, so a cut-short or corrupt stream throws.
Bytes inflateAll(const Bytes& zlibStream) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(zlibStream.data());
    z.avail_in = static_cast<uInt>(zlibStream.size());
    Bytes out;
    std::uint8_t buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("bad zlib stream");
    return out;
}

// --- JPEG

Bytes makeJpeg(const JpegFixture& fixture) {
    // Compresses through libjpeg into a buffer that libjpeg allocates; it is copied into the
    // result and freed.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = fixture.width;
    cinfo.image_height = fixture.height;
    cinfo.input_components = fixture.components;
    cinfo.in_color_space = fixture.input;
    // jpeg_set_defaults needs in_color_space already set, and it resets the later settings, so it
    // must run before the colour space and quality.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, fixture.stored);
    jpeg_set_quality(&cinfo, fixture.quality, FALSE);
    // Without subsampling, the first component's factors are set to 1 so it samples like the
    // others. lumaSampling, when given, overrides them.
    if (!fixture.subsampled)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    if (fixture.lumaSampling) {
        cinfo.comp_info[0].h_samp_factor = fixture.lumaSampling->first;
        cinfo.comp_info[0].v_samp_factor = fixture.lumaSampling->second;
    }
    // Replaces the single scan with libjpeg's simple progressive script.
    if (fixture.progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_interval = static_cast<unsigned>(fixture.restartInterval);
    cinfo.arith_code = fixture.arithmetic;
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(fixture.width) * fixture.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // Each written row is width × components bytes, taken at next_scanline, which advances
        // with each call.
        JSAMPROW row = const_cast<JSAMPROW>(fixture.pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

namespace {

// The error manager comes first, so cinfo->err can be cast back to the whole struct.
struct ReferenceFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's exit on error with a jump back to decodeWholeJpeg's setjmp.
[[noreturn]] void referenceExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ReferenceFailure*>(cinfo->err)->jump, 1);
}

// Drops libjpeg's warnings and trace messages.
void quiet(j_common_ptr, int) {}

// Only plain C data lives across the setjmp.
bool decodeWholeJpeg(jpeg_decompress_struct* cinfo, ReferenceFailure* failure, const Bytes* file,
                     Raster* out, Bytes* row) {
    // CMYK and YCCK are read as CMYK, everything else as RGB, with the slow integer DCT.
    if (setjmp(failure->jump)) return false;
    jpeg_mem_src(cinfo, file->data(), static_cast<unsigned long>(file->size()));
    jpeg_read_header(cinfo, TRUE);
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(cinfo);
    *out = Raster(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height));
    // Four bytes per pixel, enough for CMYK output.
    row->resize(std::size_t{cinfo->output_width} * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        std::uint8_t* dst = out->row(static_cast<int>(cinfo->output_scanline));
        JSAMPROW rows[] = {row->data()};
        jpeg_read_scanlines(cinfo, rows, 1);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
            const std::uint8_t* p = row->data() + x * (cmyk ? 4 : 3);
            // CMYK is reduced to three channels by scaling each of the first three by the fourth
            // over 255: C 200 with K 128 gives 100.
            for (int c = 0; c < 3; ++c)
                dst[x * 3 + c] = cmyk ? static_cast<std::uint8_t>(p[c] * p[3] / 255) : p[c];
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

std::optional<Raster> referenceJpegDecode(const Bytes& file) {
    jpeg_decompress_struct cinfo{};
    ReferenceFailure failure{};
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = referenceExit;
    failure.manager.emit_message = quiet;
    jpeg_create_decompress(&cinfo);
    Raster out(0, 0);
    Bytes row;
    const bool decoded = decodeWholeJpeg(&cinfo, &failure, &file, &out, &row);
    // The decompress struct is destroyed whether or not the decode jumped out.
    jpeg_destroy_decompress(&cinfo);
    if (!decoded) return std::nullopt;
    return out;
}

// Each segment is a marker byte and its payload without the length field. The loop ends with EOI,
// which gets an empty payload.
std::vector<JpegSegment> jpegSegments(const Bytes& file) {
    std::vector<JpegSegment> segments;
    std::size_t at = 2;  // after SOI
    while (at + 2 <= file.size()) {
        if (file[at] != 0xff) throw std::runtime_error("marker expected");
        const std::uint8_t marker = file[at + 1];
        at += 2;
        if (marker == 0xd9) {
            segments.push_back({marker, {}});
            break;
        }
        // The length counts its own two bytes, so the payload runs from at + 2 to at + length.
        const std::size_t length = file[at] << 8 | file[at + 1];
        segments.push_back({marker, Bytes(file.begin() + at + 2, file.begin() + at + length)});
        at += length;
        // Without skipping the scan data, its bytes would be read as the next marker and throw
        // "marker expected".
        if (marker == 0xda) {
            // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a
            // restart marker.
            while (at + 1 < file.size() &&
                   !(file[at] == 0xff && file[at + 1] != 0 && (file[at + 1] & 0xf8) != 0xd0))
                ++at;
        }
    }
    return segments;
}

std::size_t jpegFrameAt(const Bytes& file) {
    // Returns the offset of the 0xff of the first SOF0 marker from byte 2 on, and throws if there
    // is none.
    for (std::size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xff && file[i + 1] == 0xc0) return i;
    throw std::runtime_error("no baseline frame header");
}

// --- BMP and icons

Bytes makeBmp(const BmpFixture& fixture) {
    // 14 bytes of file header plus the info header. The default data offset follows the masks,
    // when they sit outside the header, and then the colour table.
    Bytes file(14 + fixture.infoSize, 0);
    Bytes masks;
    for (const std::uint32_t m : fixture.masks) appendLe32(masks, m);
    // An info header of 52 bytes or more holds the masks from byte 54; a smaller one has them
    // placed after it.
    const bool masksInHeader = fixture.infoSize >= 52;
    const std::uint32_t offset = fixture.dataOffset.value_or(static_cast<std::uint32_t>(
        file.size() + (masksInHeader ? 0 : masks.size()) + fixture.colorTable.size()));
    file[0] = 'B';
    file[1] = 'M';
    // The file-size field is the data offset plus the pixel bytes.
    putLe32(file, 2, static_cast<std::uint32_t>(offset + fixture.pixels.size()));
    putLe32(file, 10, offset);
    putLe32(file, 14, fixture.infoSize);
    // The 12-byte core header has 16-bit width, height, planes and depth fields.
    if (fixture.infoSize == 12) {
        putLe16(file, 18, static_cast<std::uint32_t>(fixture.width));
        putLe16(file, 20, static_cast<std::uint32_t>(fixture.height));
        putLe16(file, 22, 1);
        putLe16(file, 24, fixture.bitsPerPixel);
    } else {
        putLe32(file, 18, static_cast<std::uint32_t>(fixture.width));
        putLe32(file, 22, static_cast<std::uint32_t>(fixture.height));
        putLe16(file, 26, 1);
        putLe16(file, 28, fixture.bitsPerPixel);
    }
    if (fixture.infoSize >= 20) putLe32(file, 30, fixture.compression);
    if (fixture.infoSize >= 40) putLe32(file, 34, fixture.imageSize);
    if (fixture.infoSize >= 40) putLe32(file, 46, fixture.colorsUsed);
    if (masksInHeader)
        std::copy(masks.begin(), masks.end(), file.begin() + 54);
    else
        file.insert(file.end(), masks.begin(), masks.end());
    file.insert(file.end(), fixture.colorTable.begin(), fixture.colorTable.end());
    // An explicit data offset past the contents is padded with zeros up to it.
    if (offset > file.size()) file.resize(offset, 0);
    file.insert(file.end(), fixture.pixels.begin(), fixture.pixels.end());
    return file;
}

// A 6-byte header (0, type 1, count), then 16 bytes per entry, then the images in order. With two
// entries the first image starts at 6 + 32 = 38.
Bytes makeIcon(const std::vector<IconEntry>& entries) {
    Bytes file;
    appendLe16(file, 0);
    appendLe16(file, 1);
    appendLe16(file, static_cast<std::uint32_t>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IconEntry& e : entries) {
        // Width and height bytes, then a colour count of 0 and a reserved 0.
        append(file, {e.width, e.height, 0, 0});
        appendLe16(file, 1);
        appendLe16(file, e.bitsPerPixel);
        // A fixture may override the size or offset to describe an image that is not where or as
        // large as the directory says.
        appendLe32(file, e.size.value_or(static_cast<std::uint32_t>(e.image.size())));
        appendLe32(file, e.offset.value_or(offset));
        offset += static_cast<std::uint32_t>(e.image.size());
    }
    for (const IconEntry& e : entries) file.insert(file.end(), e.image.begin(), e.image.end());
    return file;
}

Bytes iconBitmap(int width, int height, int bitsPerPixel, const Bytes& colorTable,
                 const Bytes& colorRows, const Bytes& maskRows) {
    Bytes header(40, 0);
    putLe32(header, 0, 40);
    putLe32(header, 4, static_cast<std::uint32_t>(width));
    // The height is doubled because an icon's bitmap header counts the colour rows and the mask
    // rows together.
    putLe32(header, 8, static_cast<std::uint32_t>(height * 2));
    putLe16(header, 12, 1);
    putLe16(header, 14, static_cast<std::uint32_t>(bitsPerPixel));
    // The colours-used field is the table size over 4 bytes per entry.
    putLe32(header, 32, static_cast<std::uint32_t>(colorTable.size() / 4));
    return concat({header, colorTable, colorRows, maskRows});
}

Bytes bmpBytes(int width, int height, const PixelAt& pixel) {
    // 24-bit rows are padded to four bytes: width 5 gives 15 bytes padded to 16.
    const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    Bytes rows(rowSize * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // Picture row y is stored at height − 1 − y, since the rows run bottom-up.
        std::uint8_t* p = rows.data() + rowSize * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x, p += 3) {
            const Color c = pixel(x, y);
            // Pixels are stored blue, green, red.
            p[0] = static_cast<std::uint8_t>(blue(c));
            p[1] = static_cast<std::uint8_t>(green(c));
            p[2] = static_cast<std::uint8_t>(red(c));
        }
    }
    const auto imageSize = static_cast<std::uint32_t>(rows.size());
    return makeBmp(
        {.width = width, .height = height, .pixels = std::move(rows), .imageSize = imageSize});
}

void writeBmp(const std::string& path, int width, int height, const PixelAt& pixel) {
    writeBytes(path, bmpBytes(width, height, pixel));
}

std::optional<Raster> readBmp24(const Bytes& bytes) {
    // Reads n bytes little-endian at `at`.
    auto le = [&bytes](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes[at + static_cast<std::size_t>(i)];
        return v;
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    const auto width = static_cast<int>(le(18, 4));
    const auto height = static_cast<int>(le(22, 4));
    // Only an uncompressed 24-bit bottom-up picture of positive size is read; anything else gives
    // nullopt.
    if (le(28, 2) != 24 || le(30, 4) != 0 || width <= 0 || height <= 0) return std::nullopt;
    const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t offset = le(10, 4);
    // All the padded rows must fit in the file from the data offset on.
    if (offset + rowSize * static_cast<std::size_t>(height) > bytes.size()) return std::nullopt;
    Raster out(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p =
            bytes.data() + offset + rowSize * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x, p += 3) out.setPixel(x, y, rgb(p[2], p[1], p[0]));
    }
    return out;
}

}  // namespace lumipad::test
