// Reading JPEG through libjpeg: the shown rows, cropped to about the shown columns, and the rest
// of the file only as far as deciding whether it loads needs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "files/codecs.h"
#include "files/jpeg_failure.h"
#include "files/out_of_memory.h"

namespace lumipad {

namespace {

// What libjpeg's last error means for the file.
DecodeError reasonOf(const JpegFailure& failure) {
    if (failure.tooManyScans) return DecodeError::TooLarge;
    if (failure.dataRanOut) return DecodeError::CutShort;
    switch (failure.manager.msg_code) {
        case JERR_EMPTY_IMAGE:
            return DecodeError::BadSize;
        case JERR_IMAGE_TOO_BIG:
        case JERR_NO_BACKING_STORE:  // the working memory would pass max_memory_to_use
            return DecodeError::TooLarge;
        case JERR_BAD_PRECISION:
        case JERR_SOF_UNSUPPORTED:
        case JERR_ARITH_NOTIMPL:
        case JERR_NOT_COMPILED:
        case JERR_CONVERSION_NOTIMPL:
            return DecodeError::Unsupported;
        case JERR_OUT_OF_MEMORY:
            return DecodeError::OutOfMemory;
        default:
            return DecodeError::LibraryError;
    }
}

// The file's bytes, handed to libjpeg a block at a time. Past the end it gets an end-of-image
// marker and a warning, as from libjpeg's own memory source, so a cut file shows what it holds.
//
// Once the shown rows are out, what remains of the compressed data is only looked through for
// markers: libjpeg takes no decision on the data between them (a broken code is a warning, and
// pixels below the shown rows are never looked at), but the markers decide whether the file
// checks out, and each marker is the same one libjpeg would meet having decoded the data
// before it.
struct JpegInput {
    jpeg_source_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to us
    SourceReader* reader;
    bool fromReader;   // the bytes libjpeg holds are the reader's, not a marker of our own
    bool markersOnly;  // hand out the next marker alone whenever more is asked for
    JOCTET marker[2];
};

constexpr JOCTET kEndOfImage[] = {0xff, JPEG_EOI};

JpegInput* inputOf(j_decompress_ptr cinfo) { return reinterpret_cast<JpegInput*>(cinfo->src); }

void startInput(j_decompress_ptr) {}

// Moves the reader past the next marker, an FF (any number of them) and a code other than 0,
// and keeps the two in `marker`; false at the end of the source.
bool findMarker(JpegInput* input) {
    bool afterFF = false;
    for (;;) {
        const auto block = input->reader->next(std::size_t{1} << 16);
        if (block.empty()) return false;
        for (std::size_t i = 0; i < block.size(); ++i) {
            const JOCTET c = block[i];
            if (afterFF && c != 0xff && c != 0) {
                input->marker[0] = 0xff;
                input->marker[1] = c;
                input->reader->seek(input->reader->position() - (block.size() - i - 1));
                return true;
            }
            afterFF = c == 0xff;
        }
    }
}

boolean fillInput(j_decompress_ptr cinfo) {
    JpegInput* input = inputOf(cinfo);
    if (input->markersOnly && findMarker(input)) {
        input->manager.next_input_byte = input->marker;
        input->manager.bytes_in_buffer = sizeof input->marker;
        input->fromReader = false;
        return TRUE;
    }
    const auto block = input->reader->next(std::size_t{1} << 16);
    if (block.empty()) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        input->manager.next_input_byte = kEndOfImage;
        input->manager.bytes_in_buffer = sizeof kEndOfImage;
        input->fromReader = false;
    } else {
        input->manager.next_input_byte = block.data();
        input->manager.bytes_in_buffer = block.size();
        input->fromReader = true;
    }
    return TRUE;
}

// Markers the decoder does not keep are skipped without being read.
void skipInput(j_decompress_ptr cinfo, long count) {
    JpegInput* input = inputOf(cinfo);
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    if (n <= input->manager.bytes_in_buffer) {
        input->manager.next_input_byte += n;
        input->manager.bytes_in_buffer -= n;
        return;
    }
    input->reader->skip(n - input->manager.bytes_in_buffer);
    input->manager.bytes_in_buffer = 0;
}

void endInput(j_decompress_ptr) {}

// From here on libjpeg meets only markers (see JpegInput): the compressed data it holds and has
// not yet used is handed back.
void lookOnlyForMarkers(JpegInput* input) {
    if (input->fromReader) {
        input->reader->seek(input->reader->position() - input->manager.bytes_in_buffer);
        input->manager.bytes_in_buffer = 0;
    }
    input->markersOnly = true;
}

// A progressive or multi-scan file is read whole before its first row comes out, each scan a
// pass over its components' blocks. Real encoders write a dozen scans at most; these bound the
// work a hostile file can ask for, in scans and in blocks passed over.
constexpr int kMaxScans = 500;

struct ScanWork {
    jpeg_progress_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to us
    std::int64_t blocks;        // passed over so far
    std::int64_t maxBlocks;
    bool counting;  // while the scans are read, before any row comes out
};

// Called once before each row of blocks that libjpeg takes in.
void limitScans(j_common_ptr cinfo) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* work = reinterpret_cast<ScanWork*>(cinfo->progress);
    if (work->counting && d->comps_in_scan > 0) {
        const jpeg_component_info* only = d->cur_comp_info[0];
        work->blocks += d->comps_in_scan == 1
                            ? std::int64_t{only->width_in_blocks} * only->v_samp_factor
                            : std::int64_t{d->MCUs_per_row} * d->blocks_in_MCU;
    }
    if (d->input_scan_number > kMaxScans || work->blocks > work->maxBlocks) {
        failureOf(cinfo)->tooManyScans = true;
        jumpBack(cinfo);
    }
}

// The CMYK convention of files that store inverted values: the colour is what the ink and the
// black leave of white.
void cmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<std::uint8_t>(cmyk[0] * k / 255);
        rgb[1] = static_cast<std::uint8_t>(cmyk[1] * k / 255);
        rgb[2] = static_cast<std::uint8_t>(cmyk[2] * k / 255);
    }
}

bool createDecompressor(jpeg_decompress_struct* cinfo, JpegFailure* failure) {
    if (setjmp(failure->jump)) return false;
    jpeg_create_decompress(cinfo);
    return true;
}

// Reads the header and asks for RGB, or CMYK that we turn into RGB ourselves.
std::optional<DecodeError> readJpegHeader(jpeg_decompress_struct* cinfo, JpegFailure* failure) {
    if (setjmp(failure->jump)) return reasonOf(*failure);
    jpeg_read_header(cinfo, TRUE);
    switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            cinfo->out_color_space = JCS_RGB;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo->out_color_space = JCS_CMYK;
            break;
        default:
            return DecodeError::Unsupported;
    }
    cinfo->dct_method = JDCT_ISLOW;
    return std::nullopt;
}

// Columns decoded past the shown ones: smooth upsampling treats the edge of a cropped row as
// the edge of the picture, which would change the last shown columns.
constexpr JDIMENSION kCropMargin = 16;

// The widest row that comes out: an uncropped one is at most two margins wider than the shown
// part, a cropped one one margin; four channels each.
constexpr std::size_t kMaxRowBytes = (kShownSide + 2 * kCropMargin) * 4;

// Decodes the shown rows, cropped to about the shown columns, into `picture`; skips the rest of
// the rows, looking through what remains of a single-scan file's data for its markers alone, and
// finishes the file, so that what is refused is refused whatever part of it is shown. `row`
// holds kMaxRowBytes.
std::optional<DecodeError> readJpegPixels(jpeg_decompress_struct* cinfo, JpegFailure* failure,
                                          JpegInput* input, ScanWork* work, std::uint8_t* row,
                                          Picture* picture) {
    if (setjmp(failure->jump)) return reasonOf(*failure);
    work->counting = true;
    jpeg_start_decompress(cinfo);
    work->counting = false;
    const bool cmyk = cinfo->out_color_space == JCS_CMYK;
    if (cinfo->output_components != (cmyk ? 4 : 3)) return DecodeError::LibraryError;
    const auto shownWidth = static_cast<JDIMENSION>(picture->width);
    if (cinfo->output_width > shownWidth + 2 * kCropMargin) {
        JDIMENSION left = 0;
        JDIMENSION width = shownWidth + kCropMargin;
        jpeg_crop_scanline(cinfo, &left, &width);
    }
    // libjpeg writes whole rows where no sanitizer sees it: a row that would not fit is refused.
    if (std::size_t{cinfo->output_width} * static_cast<std::size_t>(cinfo->output_components) >
        kMaxRowBytes)
        return DecodeError::LibraryError;
    const std::size_t outRow = std::size_t{shownWidth} * 3;
    while (cinfo->output_scanline < static_cast<JDIMENSION>(picture->height)) {
        std::uint8_t* out = picture->pixels.data() + cinfo->output_scanline * outRow;
        JSAMPROW rows[] = {row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return DecodeError::LibraryError;
        if (cmyk) {
            cmykToRgb(row, out, picture->width);
        } else {
            std::memcpy(out, row, outRow);
        }
    }
    lookOnlyForMarkers(input);
    // A skip to the very bottom would end the file there, unread; the last row is read.
    if (cinfo->output_scanline + 1 < cinfo->output_height)
        jpeg_skip_scanlines(cinfo, cinfo->output_height - 1 - cinfo->output_scanline);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rows[] = {row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return DecodeError::LibraryError;
    }
    // What follows the scan is read as it is: markers with their contents, up to the end.
    input->markersOnly = false;
    jpeg_finish_decompress(cinfo);
    return std::nullopt;
}

class Decompressor {
  public:
    explicit Decompressor(const ByteSource& file) : reader_(file) {
        useFailure(failure_);
        cinfo_.err = &failure_.manager;
        input_.manager.init_source = startInput;
        input_.manager.fill_input_buffer = fillInput;
        input_.manager.skip_input_data = skipInput;
        input_.manager.resync_to_restart = jpeg_resync_to_restart;
        input_.manager.term_source = endInput;
        input_.reader = &reader_;
        work_.manager.progress_monitor = limitScans;
    }
    // Safe whether or not creation got anywhere: libjpeg frees only what it allocated.
    ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    std::optional<DecodeError> create(const DecodeLimits& limits) {
        if (!createDecompressor(&cinfo_, &failure_)) return reasonOf(failure_);
        cinfo_.src = &input_.manager;
        cinfo_.progress = &work_.manager;
        work_.maxBlocks = limits.maxJpegScanBlocks;
        // Progressive and multi-scan files keep every coefficient of the picture until the
        // last scan: two bytes a sample, asked for by the header alone.
        cinfo_.mem->max_memory_to_use = static_cast<long>(limits.maxJpegMemory);
        return std::nullopt;
    }
    jpeg_decompress_struct* cinfo() { return &cinfo_; }
    JpegFailure* failure() { return &failure_; }
    ScanWork* work() { return &work_; }
    JpegInput* input() { return &input_; }

  private:
    SourceReader reader_;
    jpeg_decompress_struct cinfo_{};
    JpegFailure failure_{};
    JpegInput input_{};
    ScanWork work_{};
};

Decoded decodeJpegPicture(const ByteSource& file, const DecodeLimits& limits) {
    std::uint8_t head[2] = {};
    if (!file.read(0, head) || !isJpeg(head)) return DecodeError::UnknownKind;
    Decompressor d(file);
    if (const auto error = d.create(limits)) return *error;
    if (const auto error = readJpegHeader(d.cinfo(), d.failure())) return *error;
    // Checked before libjpeg allocates anything for the picture.
    auto picture = makePicture(d.cinfo()->image_width, d.cinfo()->image_height, 3, limits);
    if (!picture) return picture;
    std::vector<std::uint8_t> row(kMaxRowBytes);
    if (const auto error =
            readJpegPixels(d.cinfo(), d.failure(), d.input(), d.work(), row.data(), &*picture))
        return *error;
    return picture;
}

}  // namespace

bool isJpeg(std::span<const std::uint8_t> head) {
    return head.size() >= 2 && head[0] == 0xff && head[1] == 0xd8;
}

Decoded decodeJpeg(const ByteSource& file, const DecodeLimits& limits) {
    return catchingOutOfMemory([&] { return decodeJpegPicture(file, limits); });
}

}  // namespace lumipad
