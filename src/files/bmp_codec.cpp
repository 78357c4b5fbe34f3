// BMP files: read in all the common forms, written as 24-bit, bottom row first.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "files/bitmap_rows.h"
#include "files/codecs.h"
#include "files/le_bytes.h"
#include "files/out_of_memory.h"

namespace lumipad {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// The oldest header, of OS/2 1.x: 16-bit width and height, three-byte colour-table entries.
constexpr std::uint32_t kCoreHeaderSize = 12;
// Where the last field the reader needs ends: the bits per pixel in the core header, the
// compression in the others. OS/2 2.x headers may stop after the bits per pixel (16 bytes).
constexpr std::size_t kCoreFieldsEnd = 26;
constexpr std::size_t kShortFieldsEnd = 30;
constexpr std::size_t kFieldsEnd = 34;
// Red, green and blue masks of bit-field pixels: right after a 40-byte header, or inside the
// larger ones at the same place.
constexpr std::size_t kMasksAt = kFileHeaderSize + kInfoHeaderSize;

struct BmpHeader {
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::size_t tableEntrySize = 4;
};

std::optional<BmpHeader> readHeader(std::span<const std::uint8_t> head) {
    if (!holds(head, 0, kCoreFieldsEnd)) return std::nullopt;
    const std::uint8_t* p = head.data();
    const std::uint32_t infoSize = le32(p + 14);
    if (infoSize == kCoreHeaderSize)
        return BmpHeader{le32(p + 10), infoSize, le16(p + 18), le16(p + 20), le16(p + 24), 0, 3};
    // An OS/2 2.x header cut before the compression field stores no compression.
    const bool cutBeforeCompression = infoSize >= 16 && infoSize < kFieldsEnd - kFileHeaderSize;
    if (!holds(head, 0, cutBeforeCompression ? kShortFieldsEnd : kFieldsEnd)) return std::nullopt;
    return BmpHeader{le32(p + 10),  infoSize,     le32s(p + 18),
                     le32s(p + 22), le16(p + 28), cutBeforeCompression ? 0 : le32(p + 30)};
}

// A negative height stores the top row first; INT32_MIN has no positive counterpart.
std::optional<DecodeError> checkSize(const BmpHeader& h, const DecodeLimits& limits) {
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return DecodeError::BadSize;
    if (!withinLimits(h.width, std::abs(h.height), limits)) return DecodeError::TooLarge;
    return std::nullopt;
}

enum class Encoding { Rows, Rle, Unsupported };

// The colour masks of a bit-field file (compression 3, or 6 with an alpha mask as well), where
// its header says they are. After a 40-byte header they count only when the pixels start past
// them; the OS/2 2.x header (64 bytes) has other fields there and no bit fields at all.
std::optional<ChannelMasks> storedMasks(const ByteSource& file, const BmpHeader& h) {
    if (h.compression != 3 && h.compression != 6) return std::nullopt;
    if (h.infoSize == kInfoHeaderSize && h.dataOffset < kMasksAt + kStoredMasksSize)
        return std::nullopt;
    return masksStoredAt(h.infoSize, file, kMasksAt);
}

// Masks that cannot be used leave 16-bit pixels 5-6-5 with compression 3 and undecoded with 6,
// and 32-bit pixels blue, green, red.
Encoding encodingOf(const BmpHeader& h, const std::optional<ChannelMasks>& masks,
                    RowLayout& layout) {
    switch (h.bitsPerPixel) {
        case 1:
            layout = RowLayout::Indexed;
            return Encoding::Rows;
        case 4:
            layout = RowLayout::Indexed;
            return h.compression == 2 ? Encoding::Rle : Encoding::Rows;
        case 8:
            layout = RowLayout::Indexed;
            return h.compression == 1 ? Encoding::Rle : Encoding::Rows;
        case 16: {
            if (h.compression == 0) {
                layout = RowLayout::Rgb555;
                return Encoding::Rows;
            }
            const auto masked = masks ? maskedLayout(*masks, 16) : std::nullopt;
            if (!masked && h.compression != 3) return Encoding::Unsupported;
            layout = masked.value_or(RowLayout::Rgb565);
            return Encoding::Rows;
        }
        case 24:
            layout = RowLayout::Bgr;
            return Encoding::Rows;
        case 32:
            layout = (masks ? maskedLayout(*masks, 32) : std::nullopt).value_or(RowLayout::Bgrx);
            return Encoding::Rows;
        default:
            return Encoding::Unsupported;
    }
}

// The colour table starts right after the information header. Its length is the colours-used
// field when that is set, else one entry per index value, and never more than the file holds;
// the core header has no such field, and its table ends where the pixels begin. Read into
// `table` as four bytes an entry, room for 256 entries.
std::span<const std::uint8_t> readColorTable(const ByteSource& file,
                                             std::span<const std::uint8_t> head, const BmpHeader& h,
                                             std::span<std::uint8_t> table) {
    const std::uint64_t start = kFileHeaderSize + std::uint64_t{h.infoSize};
    if (start >= file.size()) return {};
    std::uint64_t entries = std::uint64_t{1} << h.bitsPerPixel;
    std::uint64_t end = file.size();
    if (h.infoSize >= kInfoHeaderSize && holds(head, 46, 4)) {
        const std::uint32_t used = le32(head.data() + 46);
        if (used != 0 && used < entries) entries = used;
    }
    if (h.infoSize == kCoreHeaderSize && h.dataOffset > start)
        end = std::min<std::uint64_t>(end, h.dataOffset);
    entries = std::min(entries, (end - start) / h.tableEntrySize);
    if (h.tableEntrySize == 4) {
        const auto bytes = table.first(static_cast<std::size_t>(entries * 4));
        if (!file.read(start, bytes)) return {};
        return bytes;
    }
    std::uint8_t stored[256 * 3];
    if (!file.read(start, std::span(stored).first(static_cast<std::size_t>(entries * 3))))
        return {};
    for (std::size_t i = 0; i < entries; ++i) {
        std::copy_n(stored + i * 3, 3, table.data() + i * 4);
        table[i * 4 + 3] = 0;
    }
    return table.first(static_cast<std::size_t>(entries * 4));
}

// One bit per pixel is always black and white: the colour table is not used.
constexpr std::uint8_t kBlackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};

// Every pixel must be in the file; only the last row's padding may be missing. Run lengths
// are checked as they are read.
bool dataPresent(const ByteSource& file, const BmpHeader& h, Encoding encoding) {
    switch (encoding) {
        case Encoding::Rows:
            return file.holds(h.dataOffset,
                              storedRowSize(h.width, h.bitsPerPixel) *
                                      static_cast<std::uint64_t>(std::abs(h.height) - 1) +
                                  usedRowSize(h.width, h.bitsPerPixel));
        case Encoding::Rle:
            return file.holds(h.dataOffset, 0);
        case Encoding::Unsupported:
            return true;
    }
    return true;
}

// The shown rows' first pixels; the rest of the file is never read.
bool unpackRows(const ByteSource& file, const BmpHeader& h, const RowFormat& format,
                Picture& picture) {
    const std::uint64_t rowSize = storedRowSize(h.width, h.bitsPerPixel);
    const int height = std::abs(h.height);
    const bool bottomUp = h.height > 0;
    std::vector<std::uint8_t> stored(usedRowSize(picture.width, h.bitsPerPixel));
    const std::size_t outRow = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        const int r = bottomUp ? height - 1 - y : y;
        if (!file.read(h.dataOffset + rowSize * static_cast<std::uint64_t>(r), stored))
            return false;
        unpackRow(format, stored.data(), picture.width,
                  picture.pixels.data() + static_cast<std::size_t>(y) * outRow, 3);
    }
    return true;
}

Decoded decodeBmpPicture(const ByteSource& file, const DecodeLimits& limits) {
    std::uint8_t headBytes[kFileHeaderSize + kInfoHeaderSize] = {};
    const auto head = std::span(headBytes).first(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), sizeof headBytes)));
    if (!file.read(0, head) || !isBmp(head)) return DecodeError::UnknownKind;
    const auto header = readHeader(head);
    if (!header) return DecodeError::CutShort;
    const BmpHeader& h = *header;
    if (const auto error = checkSize(h, limits)) return *error;
    RowLayout layout = RowLayout::Bgr;
    const auto masks = storedMasks(file, h);
    const Encoding encoding = encodingOf(h, masks, layout);
    if (!dataPresent(file, h, encoding)) return DecodeError::CutShort;

    std::uint8_t tableBytes[256 * 4];
    const auto palette = h.bitsPerPixel == 1   ? std::span<const std::uint8_t>(kBlackWhite)
                         : h.bitsPerPixel <= 8 ? readColorTable(file, head, h, tableBytes)
                                               : std::span<const std::uint8_t>();
    const RowFormat format{layout, h.bitsPerPixel, palette, masks.value_or(ChannelMasks{})};

    auto picture = makePicture(h.width, std::abs(h.height), 3, limits);
    if (!picture) return picture;
    switch (encoding) {
        case Encoding::Unsupported:
            // Forms we do not decode still give a picture of the stated size.
            break;
        case Encoding::Rle: {
            SourceReader data(file, h.dataOffset);
            const ShownPart shown{picture->width, picture->height, picture->pixels.data()};
            if (!decodeRunLengths(data, h.bitsPerPixel, palette, h.width, std::abs(h.height),
                                  h.height > 0, shown)) {
                return DecodeError::CutShort;
            }
            break;
        }
        case Encoding::Rows:
            if (!unpackRows(file, h, format, *picture)) return DecodeError::CutShort;
            break;
    }
    return picture;
}

}  // namespace

bool isBmp(std::span<const std::uint8_t> head) {
    const std::uint8_t* p = head.data();
    return holds(head, 0, 10) && p[0] == 'B' && p[1] == 'M' && le16(p + 6) == 0 && le16(p + 8) == 0;
}

Decoded decodeBmp(const ByteSource& file, const DecodeLimits& limits) {
    return catchingOutOfMemory([&] { return decodeBmpPicture(file, limits); });
}

Encoded encodeBmp(const Raster& picture) {
    const int width = picture.width();
    const int height = picture.height();
    if (width <= 0 || height <= 0) return EncodeError::EmptyPicture;
    const std::uint64_t rowSize = storedRowSize(width, 24);
    const std::uint64_t dataSize = rowSize * static_cast<std::uint64_t>(height);
    const std::uint64_t headersSize = kFileHeaderSize + kInfoHeaderSize;
    // The header states the file's size in 32 bits.
    if (headersSize + dataSize > UINT32_MAX) return EncodeError::TooLarge;

    Bytes file(headersSize + dataSize, 0);
    std::uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    putLe32(h + 2, static_cast<std::uint32_t>(headersSize + dataSize));
    putLe32(h + 10, static_cast<std::uint32_t>(headersSize));
    putLe32(h + 14, kInfoHeaderSize);
    putLe32(h + 18, static_cast<std::uint32_t>(width));
    putLe32(h + 22, static_cast<std::uint32_t>(height));
    putLe16(h + 26, 1);
    putLe16(h + 28, 24);
    putLe32(h + 34, static_cast<std::uint32_t>(dataSize));
    // Reserved words, compression, resolutions and colour counts stay zero.

    std::uint8_t* dst = h + headersSize;
    for (int y = height - 1; y >= 0; --y, dst += rowSize) {
        const std::uint8_t* src = picture.row(y);
        for (int x = 0; x < width * 3; x += 3) {
            dst[x] = src[x + 2];
            dst[x + 1] = src[x + 1];
            dst[x + 2] = src[x];
        }
    }
    return file;
}

}  // namespace lumipad
