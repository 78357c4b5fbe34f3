// Writing PNG through libpng, straight into memory.
#include <png.h>

#include <csetjmp>
#include <new>

#include "files/codecs.h"
#include "files/png_handle.h"

namespace lumipad {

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

Encoded encodePng(const Raster& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return EncodeError::EmptyPicture;
    PngWriter writer;
    if (!writer.made()) return EncodeError::LibraryError;
    Bytes out;
    // Room for the stored size of the rows; drawings need far less, noise about this.
    out.reserve(static_cast<std::size_t>(picture.height()) *
                    (static_cast<std::size_t>(picture.width()) * 3 + 1) +
                4096);
    MemorySink sink{&out};
    png_set_write_fn(writer.png(), &sink, writeToMemory, flushNothing);
    if (!writePng(writer.png(), writer.info(), &picture)) return EncodeError::LibraryError;
    return out;
}

}  // namespace lumipad
