// Reading PNG through libpng: every row is inflated, so that the file checks out to its end, but
// only the shown pixels are expanded and kept.
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/codecs.h"
#include "files/out_of_memory.h"
#include "files/png_handle.h"

namespace lumipad {

namespace {

// Deflate makes at most 258 bytes of two bits.
constexpr std::uint64_t kMaxInflation = 1032;

// Chunks of text, profiles and other metadata: nothing of them is shown, yet libpng would
// allocate (and clear) whatever length one of them claims before reading it. Told to skip them,
// it reads through them a block at a time. Five bytes an entry, as libpng wants them.
constexpr char kSkippedChunks[] = "iCCP\0eXIf\0iTXt\0pCAL\0sCAL\0sPLT\0tEXt\0zTXt";
constexpr int kSkippedChunkCount = sizeof kSkippedChunks / 5;

struct PngInput {
    SourceReader reader;
    bool ranOut = false;          // libpng asked for bytes past the end
    std::uint64_t nextChunk = 8;  // where the next chunk header starts, after the signature
    bool headerSeen = false;      // IHDR has been read
};

bool isSkippedChunk(const png_byte* type) {
    for (int i = 0; i < kSkippedChunkCount; ++i)
        if (std::memcmp(type, kSkippedChunks + 5 * i, 4) == 0) return true;
    return false;
}

// libpng reads each chunk header in one piece of 8 bytes where the previous chunk ends.
void noteChunkHeader(png_structp png, PngInput& input, const png_byte* header) {
    input.nextChunk += 12 + std::uint64_t{png_get_uint_32(header)};
    if (std::memcmp(header + 4, "IHDR", 4) == 0) {
        input.headerSeen = true;
    } else if (!input.headerSeen && isSkippedChunk(header + 4)) {
        // libpng's own handlers of these chunks refuse them before the header; skipping them
        // must not let such a file through.
        png_error(png, "missing IHDR");
    }
}

void readFromSource(png_structp png, png_bytep out, std::size_t count) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    const std::uint64_t at = input->reader.position();
    if (!input->reader.readInto({out, count})) {
        input->ranOut = true;
        png_error(png, "file cut short");
    }
    if (at == input->nextChunk && count == 8) noteChunkHeader(png, *input, out);
}

// What a libpng failure means: the data ran out, or libpng refused it for a reason of its own.
DecodeError failureOf(const PngInput& input) {
    return input.ranOut ? DecodeError::CutShort : DecodeError::LibraryError;
}

struct PngShape {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool interlaced = false;
    std::size_t rowBytes = 0;  // of a whole row as the file stores it
};

// Reads up to the pixels; libpng allocates nothing that grows with the picture's size yet.
bool readPngInfo(png_structp png, png_infop info, PngShape* shape) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    shape->width = png_get_image_width(png, info);
    shape->height = png_get_image_height(png, info);
    shape->bitDepth = png_get_bit_depth(png, info);
    shape->colorType = png_get_color_type(png, info);
    shape->interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    shape->rowBytes = png_get_rowbytes(png, info);
    return true;
}

// The rows are read as the file stores them; libpng allocates its row buffers here.
bool startRows(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_update_info(png, info);
    return true;
}

// Deflate makes at most 258 bytes of two bits, so a file cannot hold more rows than this: a
// header claiming more speaks of data that is not there.
bool fitsInFile(const PngShape& shape, std::uint64_t fileSize) {
    const std::uint64_t storedSize = std::uint64_t{shape.height} * (shape.rowBytes + 1);
    return storedSize / kMaxInflation <= fileSize;
}

// A stored pixel as 8-bit RGB or RGBA: palette entries looked up (black past the palette's
// end), grey copied to all three colours, samples below 8 bits widened, 16-bit samples cut to
// their high byte, and a tRNS chunk turned into alpha, exactly as libpng's own expansion does.
class PixelExpander {
  public:
    PixelExpander(png_structp png, png_infop info, const PngShape& shape)
        : depth_(shape.bitDepth), colorType_(shape.colorType) {
        png_colorp palette = nullptr;
        int paletteSize = 0;
        if (png_get_PLTE(png, info, &palette, &paletteSize) == PNG_INFO_PLTE) {
            palette_ = palette;
            paletteSize_ = paletteSize;
        }
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_color_16p transparent = nullptr;
        if (png_get_tRNS(png, info, &alphas, &alphaCount, &transparent) == PNG_INFO_tRNS &&
            alphaCount > 0) {
            if (colorType_ == PNG_COLOR_TYPE_PALETTE) {
                alphas_ = alphas;
                alphaCount_ = alphaCount;
            } else if (transparent != nullptr) {
                transparent_ = *transparent;
                hasTransparent_ = true;
            }
        }
        samples_ = png_get_channels(png, info);
        // Grey and palette pixels of up to 8 bits have at most 256 values: each is looked up.
        if (depth_ <= 8 &&
            (colorType_ == PNG_COLOR_TYPE_GRAY || colorType_ == PNG_COLOR_TYPE_PALETTE)) {
            useTable_ = true;
            for (unsigned v = 0; v < (1u << depth_); ++v) {
                const png_byte stored[8] = {static_cast<png_byte>(v << (8 - depth_))};
                expand(stored, 0, table_.data() + 4 * v);
            }
        }
    }

    int channels() const {
        if ((colorType_ & PNG_COLOR_MASK_ALPHA) != 0) return 4;
        const bool transparency =
            colorType_ == PNG_COLOR_TYPE_PALETTE ? alphaCount_ > 0 : hasTransparent_;
        return transparency ? 4 : 3;
    }

    // Pixels 0 to count - 1 of a stored row into `out`, `stride` bytes from one to the next.
    void expandRow(const png_byte* row, png_uint_32 count, png_byte* out,
                   std::size_t stride) const {
        const auto size = static_cast<std::size_t>(channels());
        if (useTable_) {
            for (png_uint_32 i = 0; i < count; ++i, out += stride)
                std::memcpy(out, table_.data() + 4 * sample(row, i, 0), size);
        } else if (depth_ == 8 && static_cast<std::size_t>(samples_) == size && stride == size) {
            std::memcpy(out, row, count * size);  // 8-bit RGB or RGBA: stored as shown
        } else {
            for (png_uint_32 i = 0; i < count; ++i, out += stride) expand(row, i, out);
        }
    }

  private:
    // Pixel `i` of a stored row into `out`, channels() bytes.
    void expand(const png_byte* row, png_uint_32 i, png_byte* out) const {
        switch (colorType_) {
            case PNG_COLOR_TYPE_GRAY: {
                const unsigned v = sample(row, i, 0);
                out[0] = out[1] = out[2] = widened(v);
                if (hasTransparent_) out[3] = v == transparentSample(transparent_.gray) ? 0 : 255;
                break;
            }
            case PNG_COLOR_TYPE_RGB: {
                const unsigned r = sample(row, i, 0), g = sample(row, i, 1), b = sample(row, i, 2);
                out[0] = widened(r);
                out[1] = widened(g);
                out[2] = widened(b);
                if (hasTransparent_) {
                    const bool clear = r == transparentSample(transparent_.red) &&
                                       g == transparentSample(transparent_.green) &&
                                       b == transparentSample(transparent_.blue);
                    out[3] = clear ? 0 : 255;
                }
                break;
            }
            case PNG_COLOR_TYPE_PALETTE: {
                const unsigned index = sample(row, i, 0);
                if (index < static_cast<unsigned>(paletteSize_)) {
                    out[0] = palette_[index].red;
                    out[1] = palette_[index].green;
                    out[2] = palette_[index].blue;
                } else {
                    out[0] = out[1] = out[2] = 0;
                }
                if (alphaCount_ > 0)
                    out[3] = index < static_cast<unsigned>(alphaCount_) ? alphas_[index] : 255;
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                out[0] = out[1] = out[2] = widened(sample(row, i, 0));
                out[3] = widened(sample(row, i, 1));
                break;
            default:  // PNG_COLOR_TYPE_RGB_ALPHA
                for (int c = 0; c < 4; ++c) out[c] = widened(sample(row, i, c));
                break;
        }
    }

    // Sample c of pixel i, as stored: below 8 bits packed from the most significant bit.
    unsigned sample(const png_byte* row, png_uint_32 i, int c) const {
        if (depth_ < 8) {
            const std::size_t bit = std::size_t{i} * static_cast<std::size_t>(depth_);
            return (row[bit >> 3] >> (8 - depth_ - static_cast<int>(bit & 7))) &
                   ((1u << depth_) - 1);
        }
        const std::size_t at =
            std::size_t{i} * static_cast<std::size_t>(samples_) + static_cast<std::size_t>(c);
        if (depth_ == 8) return row[at];
        return static_cast<unsigned>(row[2 * at] << 8 | row[2 * at + 1]);
    }
    png_byte widened(unsigned v) const {
        switch (depth_) {
            case 1:
                return static_cast<png_byte>(v * 0xff);
            case 2:
                return static_cast<png_byte>(v * 0x55);
            case 4:
                return static_cast<png_byte>(v * 0x11);
            case 8:
                return static_cast<png_byte>(v);
            default:
                return static_cast<png_byte>(v >> 8);
        }
    }
    // The tRNS value a stored sample is compared with: cut to the sample's bits, as libpng does.
    unsigned transparentSample(png_uint_16 value) const {
        return depth_ == 16 ? value : value & ((1u << depth_) - 1);
    }

    int depth_;
    int colorType_;
    int samples_ = 1;
    png_colorp palette_ = nullptr;
    int paletteSize_ = 0;
    png_bytep alphas_ = nullptr;
    int alphaCount_ = 0;
    png_color_16 transparent_{};
    bool hasTransparent_ = false;
    bool useTable_ = false;
    std::array<png_byte, 256 * 4> table_{};
};

// Every row is read, so that the file checks out to its end, but only those of the shown part
// are expanded. Interlaced files come as seven passes of sub-pictures, each put in its place.
bool readPngRows(png_structp png, const PngShape* shape, const PixelExpander* expander,
                 png_bytep row, Picture* picture) {
    if (setjmp(png_jmpbuf(png))) return false;
    const int passes = shape->interlaced ? 7 : 1;
    const auto shownWidth = static_cast<png_uint_32>(picture->width);
    const auto shownHeight = static_cast<png_uint_32>(picture->height);
    const auto outRow = static_cast<std::size_t>(picture->width) * picture->channels;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 columns =
            shape->interlaced ? PNG_PASS_COLS(shape->width, pass) : shape->width;
        const png_uint_32 rows =
            shape->interlaced ? PNG_PASS_ROWS(shape->height, pass) : shape->height;
        if (columns == 0 || rows == 0) continue;  // libpng skips empty passes too
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row, nullptr);
            const png_uint_32 y = shape->interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            if (y >= shownHeight) continue;
            // Pass pixel i lies at column first + i × step.
            const png_uint_32 first = shape->interlaced ? PNG_PASS_START_COL(pass) : 0;
            const png_uint_32 step = shape->interlaced ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
            if (first >= shownWidth) continue;
            const png_uint_32 count = std::min(columns, (shownWidth - first + step - 1) / step);
            const auto pixelBytes = static_cast<std::size_t>(picture->channels);
            expander->expandRow(row, count,
                                picture->pixels.data() + y * outRow + first * pixelBytes,
                                step * pixelBytes);
        }
    }
    return true;
}

Decoded decodePngPicture(const ByteSource& file, const DecodeLimits& limits) {
    png_byte signature[8] = {};
    if (!file.read(0, signature) || !isPng(signature)) return DecodeError::UnknownKind;
    PngReader reader;
    if (!reader.made()) return DecodeError::OutOfMemory;
    png_structp png = reader.png();

    // The limits are checked below, where they can be named; libpng's own check would only
    // call the header invalid.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER,
                                reinterpret_cast<png_const_bytep>(kSkippedChunks),
                                kSkippedChunkCount);
    PngInput input{SourceReader(file)};
    png_set_read_fn(png, &input, readFromSource);

    PngShape shape;
    if (!readPngInfo(png, reader.info(), &shape)) return failureOf(input);
    if (!withinLimits(shape.width, shape.height, limits)) return DecodeError::TooLarge;
    if (!fitsInFile(shape, file.size())) return DecodeError::CutShort;
    if (std::uint64_t{shape.height} * shape.rowBytes > limits.maxPngData)
        return DecodeError::TooLarge;
    if (!startRows(png, reader.info())) return failureOf(input);

    const PixelExpander expander(png, reader.info(), shape);
    auto picture = makePicture(shape.width, shape.height, expander.channels(), limits);
    if (!picture) return picture;
    std::vector<png_byte> row(shape.rowBytes);
    if (!readPngRows(png, &shape, &expander, row.data(), &*picture)) return failureOf(input);
    return picture;
}

}  // namespace

bool isPng(std::span<const std::uint8_t> head) {
    return head.size() >= 8 && png_sig_cmp(head.data(), 0, 8) == 0;
}

Decoded decodePng(const ByteSource& file, const DecodeLimits& limits) {
    return catchingOutOfMemory([&] { return decodePngPicture(file, limits); });
}

}  // namespace lumipad
