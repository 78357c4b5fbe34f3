// PNG through libpng. libpng reports errors by longjmp: the functions that call setjmp hold no
// C++ object with a destructor, and everything that needs freeing lives in their callers.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "files/codecs.h"
#include "files/out_of_memory.h"

namespace lumipad {

namespace {

constexpr std::uint64_t kMaxInflation = 1032;

[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePngWarning(png_structp, png_const_charp) {}

// libpng's read and write structs each come with an info struct, made and freed in pairs.
template <png_structp (*create)(png_const_charp, png_voidp, png_error_ptr, png_error_ptr),
          void (*destroy)(png_structpp, png_infopp)>
class PngHandle {
  public:
    PngHandle() {
        png_ = create(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngHandle() { destroy(&png_, info_ ? &info_ : nullptr); }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;

    // False when libpng could not allocate them.
    bool made() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

void destroyReadStruct(png_structpp png, png_infopp info) {
    png_destroy_read_struct(png, info, nullptr);
}

using PngReader = PngHandle<png_create_read_struct, destroyReadStruct>;
using PngWriter = PngHandle<png_create_write_struct, png_destroy_write_struct>;

struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    bool ranOut;  // libpng asked for bytes past the end
};

void readFromMemory(png_structp png, png_bytep out, std::size_t count) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) {
        source->ranOut = true;
        png_error(png, "file cut short");
    }
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// What a libpng failure means: the data ran out, or libpng refused it for a reason of its own.
DecodeError failureOf(const MemorySource& source) {
    return source.ranOut ? DecodeError::CutShort : DecodeError::LibraryError;
}

struct PngShape {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t storedRowBytes = 0;  // as the file holds a row, before any conversion
    int channels = 0;
    std::size_t rowBytes = 0;
};

// Reads up to the pixels; libpng allocates nothing that grows with the picture's size yet.
bool readPngInfo(png_structp png, png_infop info, PngShape* shape) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    shape->width = png_get_image_width(png, info);
    shape->height = png_get_image_height(png, info);
    shape->storedRowBytes = png_get_rowbytes(png, info);
    return true;
}

// Asks libpng for 8-bit RGB or RGBA whatever the file holds: palette entries looked up, grey
// widened and copied to all three colours, 16-bit samples cut to their high byte, tRNS turned
// into alpha, all interlace passes combined. libpng allocates its row buffers here.
bool requestRgb(png_structp png, png_infop info, PngShape* shape) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    shape->channels = png_get_channels(png, info);
    shape->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readPngRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// Deflate makes at most 258 bytes of two bits, so a file cannot hold more rows than this: a
// header claiming more speaks of data that is not there.
bool fitsInFile(const PngShape& shape, std::size_t fileSize) {
    const std::uint64_t storedSize = std::uint64_t{shape.height} * (shape.storedRowBytes + 1);
    return storedSize / kMaxInflation <= fileSize;
}

Decoded decodePngPicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (!isPng(bytes)) return DecodeError::UnknownKind;
    PngReader reader;
    if (!reader.made()) return DecodeError::OutOfMemory;
    png_structp png = reader.png();

    // The limits are checked below, where they can be named; libpng's own check would only
    // call the header invalid.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Ancillary chunks are never used; cap what a file can make libpng keep of them.
    png_set_chunk_cache_max(png, 128);
    png_set_chunk_malloc_max(png, 8u << 20);
    MemorySource source{bytes.data(), bytes.size(), 0, false};
    png_set_read_fn(png, &source, readFromMemory);

    PngShape shape;
    if (!readPngInfo(png, reader.info(), &shape)) return failureOf(source);
    if (!withinLimits(shape.width, shape.height, limits)) return DecodeError::TooLarge;
    if (!fitsInFile(shape, bytes.size())) return DecodeError::CutShort;
    if (!requestRgb(png, reader.info(), &shape)) return failureOf(source);
    if ((shape.channels != 3 && shape.channels != 4) ||
        shape.rowBytes != std::size_t{shape.width} * static_cast<std::size_t>(shape.channels)) {
        return DecodeError::LibraryError;
    }
    auto picture = makePicture(shape.width, shape.height, shape.channels, limits);
    if (!picture) return picture;
    std::vector<png_bytep> rows(shape.height);
    for (png_uint_32 y = 0; y < shape.height; ++y)
        rows[y] = picture->pixels.data() + y * shape.rowBytes;
    if (!readPngRows(png, rows.data())) return failureOf(source);
    return picture;
}

}  // namespace

bool isPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

Decoded decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    return catchingOutOfMemory([&] { return decodePngPicture(bytes, limits); });
}

namespace {

struct MemorySink {
    Bytes* out;
};

void writeToMemory(png_structp png, png_bytep data, std::size_t count) {
    auto* sink = static_cast<MemorySink*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        sink->out->insert(sink->out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    // Raised outside the handler: an exception must not cross libpng, and a longjmp must not
    // leave a catch block.
    if (!stored) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

// 8-bit RGB, no interlace, every row unfiltered, zlib level 9, and no chunk beyond IHDR, IDAT
// and IEND.
bool writePng(png_structp png, png_infop info, const Raster* picture) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width()),
                 static_cast<png_uint_32>(picture->height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < picture->height(); ++y) png_write_row(png, picture->row(y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<Bytes> encodePng(const Raster& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return std::nullopt;
    PngWriter writer;
    if (!writer.made()) return std::nullopt;
    Bytes out;
    // Room for the stored size of the rows; drawings need far less, noise about this.
    out.reserve(static_cast<std::size_t>(picture.height()) *
                    (static_cast<std::size_t>(picture.width()) * 3 + 1) +
                4096);
    MemorySink sink{&out};
    png_set_write_fn(writer.png(), &sink, writeToMemory, flushNothing);
    if (!writePng(writer.png(), writer.info(), &picture)) return std::nullopt;
    return out;
}

}  // namespace lumipad
