// Writing JPEG through libjpeg, straight into memory.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "files/codecs.h"
#include "files/jpeg_failure.h"

namespace lumipad {

namespace {

// libjpeg fills a block of our own, which is appended to the output whenever it is full.
struct VectorDestination {
    jpeg_destination_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to us
    Bytes* out;
    unsigned char block[1 << 16];
};

VectorDestination* destinationOf(j_compress_ptr cinfo) {
    return reinterpret_cast<VectorDestination*>(cinfo->dest);
}

// An exception must not cross libjpeg, and its error exit must not leave a catch block: the
// failure is raised by the caller.
bool appendBlock(VectorDestination* d, std::size_t count) {
    try {
        d->out->insert(d->out->end(), d->block, d->block + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    d->manager.next_output_byte = d->block;
    d->manager.free_in_buffer = sizeof d->block;
    return true;
}

void startDestination(j_compress_ptr cinfo) {
    VectorDestination* d = destinationOf(cinfo);
    d->manager.next_output_byte = d->block;
    d->manager.free_in_buffer = sizeof d->block;
}

boolean emptyDestination(j_compress_ptr cinfo) {
    if (!appendBlock(destinationOf(cinfo), sizeof destinationOf(cinfo)->block))
        jumpBack(reinterpret_cast<j_common_ptr>(cinfo));
    return TRUE;
}

void finishDestination(j_compress_ptr cinfo) {
    VectorDestination* d = destinationOf(cinfo);
    if (!appendBlock(d, sizeof d->block - d->manager.free_in_buffer))
        jumpBack(reinterpret_cast<j_common_ptr>(cinfo));
}

// libjpeg's defaults at the given quality: 4:2:0 YCbCr, JFIF 1.01 with a 1:1 aspect ratio and
// no resolution, standard Huffman tables, one sequential scan, the accurate integer transform.
bool compressJpeg(jpeg_compress_struct* cinfo, JpegFailure* failure, VectorDestination* dest,
                  const Raster* picture, int quality) {
    if (setjmp(failure->jump)) return false;
    jpeg_create_compress(cinfo);
    cinfo->dest = &dest->manager;
    cinfo->image_width = static_cast<JDIMENSION>(picture->width());
    cinfo->image_height = static_cast<JDIMENSION>(picture->height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, FALSE);
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->smoothing_factor = 0;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg only reads the rows; its interface is older than const.
        JSAMPROW row =
            const_cast<std::uint8_t*>(picture->row(static_cast<int>(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

class Compressor {
  public:
    explicit Compressor(Bytes* out) {
        useFailure(failure_);
        cinfo_.err = &failure_.manager;
        dest_.manager.init_destination = startDestination;
        dest_.manager.empty_output_buffer = emptyDestination;
        dest_.manager.term_destination = finishDestination;
        dest_.out = out;
    }
    ~Compressor() { jpeg_destroy_compress(&cinfo_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool run(const Raster& picture, int quality) {
        return compressJpeg(&cinfo_, &failure_, &dest_, &picture, quality);
    }

  private:
    jpeg_compress_struct cinfo_{};
    JpegFailure failure_{};
    VectorDestination dest_{};
};

}  // namespace

Encoded encodeJpeg(const Raster& picture, int quality) {
    if (picture.width() <= 0 || picture.height() <= 0) return EncodeError::EmptyPicture;
    Bytes out;
    // Even noise at quality 100 encodes to less than the raw pixels: one allocation serves.
    out.reserve(static_cast<std::size_t>(picture.width()) * picture.height() * 3);
    auto compressor = std::make_unique<Compressor>(&out);
    if (!compressor->run(picture, std::clamp(quality, 0, 10) * 10))
        return EncodeError::LibraryError;
    return out;
}

}  // namespace lumipad
