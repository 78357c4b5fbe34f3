// Icon files: a directory of images of one picture at several sizes and depths, each stored as a
// bitmap with a transparency mask or as an embedded PNG file.
#include <algorithm>

#include "files/bitmap_rows.h"
#include "files/codecs.h"
#include "files/le_bytes.h"
#include "files/out_of_memory.h"

namespace lumipad {

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;

struct Entry {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    int bitsPerPixel = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

Entry entryAt(std::span<const std::uint8_t> bytes, std::size_t i) {
    const std::uint8_t* e = bytes.data() + kDirectoryHeader + i * kEntrySize;
    return {e[0], e[1], le16(e + 6), le32(e + 8), le32(e + 12)};
}

// Among the entries as large as the first, the deepest; the earlier one on a tie.
Entry chooseEntry(std::span<const std::uint8_t> bytes, std::size_t count) {
    Entry best = entryAt(bytes, 0);
    const Entry first = best;
    for (std::size_t i = 1; i < count; ++i) {
        const Entry e = entryAt(bytes, i);
        if (e.width == first.width && e.height == first.height &&
            e.bitsPerPixel > best.bitsPerPixel) {
            best = e;
        }
    }
    return best;
}

Decoded withAlpha(Decoded picture) {
    if (!picture || picture->channels == 4) return picture;
    const std::size_t pixels = static_cast<std::size_t>(picture->width) * picture->height;
    std::vector<std::uint8_t> rgba(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::copy_n(picture->pixels.data() + i * 3, 3, rgba.data() + i * 4);
        rgba[i * 4 + 3] = 255;
    }
    picture->pixels = std::move(rgba);
    picture->channels = 4;
    return picture;
}

bool layoutOf(int bitsPerPixel, std::uint32_t compression, RowLayout& layout) {
    switch (bitsPerPixel) {
        case 1:
        case 4:
        case 8:
            layout = RowLayout::Indexed;
            return compression == 0;
        case 16:
            layout = compression == 3 ? RowLayout::Rgb565 : RowLayout::Rgb555;
            return compression == 0 || compression == 3;
        case 24:
            layout = RowLayout::Bgr;
            return compression == 0;
        case 32:
            layout = RowLayout::Bgrx;
            return compression == 0 || compression == 3;
        default:
            return false;
    }
}

// Stored rows run bottom to top: stored row r is picture row height - 1 - r.
std::uint8_t* pictureRow(Picture& picture, int storedRow) {
    return picture.pixels.data() + static_cast<std::size_t>(picture.height - 1 - storedRow) *
                                       static_cast<std::size_t>(picture.width) * 4;
}

// Opacity from the fourth byte of 32-bit pixels; false when every one of them is zero, which
// is how icons without an alpha channel of their own store it.
bool takeOwnAlpha(const std::uint8_t* xorData, std::uint64_t rowSize, Picture& picture) {
    bool any = false;
    for (int r = 0; r < picture.height; ++r) {
        const std::uint8_t* src = xorData + rowSize * static_cast<std::uint64_t>(r);
        std::uint8_t* dst = pictureRow(picture, r);
        for (int x = 0; x < picture.width; ++x) {
            dst[x * 4 + 3] = src[x * 4 + 3];
            any = any || src[x * 4 + 3] != 0;
        }
    }
    return any;
}

// The AND mask: one bit per pixel, set for transparent.
void applyMask(const std::uint8_t* mask, std::uint64_t rowSize, Picture& picture) {
    for (int r = 0; r < picture.height; ++r) {
        const std::uint8_t* src = mask + rowSize * static_cast<std::uint64_t>(r);
        std::uint8_t* dst = pictureRow(picture, r);
        for (int x = 0; x < picture.width; ++x) dst[x * 4 + 3] = indexAt(src, x, 1) ? 0 : 255;
    }
}

// The information header of a bitmap entry, whose height counts the colour image and the mask
// together.
struct IconBitmapHeader {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // of the colour image alone
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    RowLayout layout = RowLayout::Bgr;
    bool supported = false;  // a depth and compression we decode
};

// `p` points at the header's 40 bytes.
IconBitmapHeader readBitmapHeader(const std::uint8_t* p) {
    IconBitmapHeader h{le32(p),      le32s(p + 4), le32s(p + 8) / 2,
                       le16(p + 14), le32(p + 16), le32(p + 32)};
    h.supported = layoutOf(h.bitsPerPixel, h.compression, h.layout);
    return h;
}

std::optional<DecodeError> checkHeader(const IconBitmapHeader& h, const DecodeLimits& limits) {
    if (h.headerSize < 40) return DecodeError::BadHeader;
    if (h.width <= 0 || h.height <= 0) return DecodeError::BadSize;
    if (!h.supported) return DecodeError::Unsupported;
    if (!withinLimits(h.width, h.height, limits)) return DecodeError::TooLarge;
    return std::nullopt;
}

// Where the parts of a bitmap entry lie: header, colour table, colour rows, mask rows.
struct IconBitmapParts {
    std::span<const std::uint8_t> table;
    std::uint64_t xorOffset = 0;
    std::uint64_t xorRow = 0;
    std::uint64_t maskOffset = 0;
    std::uint64_t maskRow = 0;
    bool hasMask = false;
};

// Nothing when the colour rows, or the mask that an entry without its own alpha needs, are
// not all in the entry.
std::optional<IconBitmapParts> locateParts(std::span<const std::uint8_t> image,
                                           const IconBitmapHeader& h) {
    std::uint64_t tableSize = 0;
    if (h.layout == RowLayout::Indexed) {
        const std::uint64_t entries = std::uint64_t{1} << h.bitsPerPixel;
        tableSize = 4 * (h.colorsUsed != 0 && h.colorsUsed < entries ? h.colorsUsed : entries);
    } else if (h.compression == 3 && h.headerSize == 40) {
        tableSize = 12;  // three colour masks follow the short header; we assume the usual ones
    }
    IconBitmapParts parts;
    parts.xorOffset = std::uint64_t{h.headerSize} + tableSize;
    parts.xorRow = storedRowSize(h.width, h.bitsPerPixel);
    parts.maskRow = storedRowSize(h.width, 1);
    const std::uint64_t xorSize = parts.xorRow * static_cast<std::uint64_t>(h.height);
    if (!holds(image, parts.xorOffset, xorSize)) return std::nullopt;
    parts.maskOffset = parts.xorOffset + xorSize;
    parts.hasMask =
        holds(image, parts.maskOffset, parts.maskRow * static_cast<std::uint64_t>(h.height));
    // Without a 32-bit alpha channel the mask is the only word on transparency.
    if (!parts.hasMask && h.bitsPerPixel != 32) return std::nullopt;
    if (h.layout == RowLayout::Indexed) parts.table = image.subspan(h.headerSize, tableSize);
    return parts;
}

Decoded decodeIconBitmap(std::span<const std::uint8_t> image, const DecodeLimits& limits) {
    if (!holds(image, 0, 40)) return DecodeError::CutShort;
    const IconBitmapHeader h = readBitmapHeader(image.data());
    if (const auto error = checkHeader(h, limits)) return *error;
    const auto parts = locateParts(image, h);
    if (!parts) return DecodeError::CutShort;

    auto picture = makePicture(h.width, h.height, 4, limits);
    if (!picture) return picture;
    picture->isIcon = true;
    const RowFormat format{h.layout, h.bitsPerPixel, parts->table};
    const std::uint8_t* xorData = image.data() + parts->xorOffset;
    for (int r = 0; r < h.height; ++r)
        unpackRow(format, xorData + parts->xorRow * static_cast<std::uint64_t>(r), h.width,
                  pictureRow(*picture, r), 4);
    if (h.bitsPerPixel == 32 && takeOwnAlpha(xorData, parts->xorRow, *picture)) return picture;
    if (parts->hasMask) {
        applyMask(image.data() + parts->maskOffset, parts->maskRow, *picture);
    } else {
        for (std::size_t i = 3; i < picture->pixels.size(); i += 4) picture->pixels[i] = 255;
    }
    return picture;
}

Decoded decodeIconPicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (!isIcon(bytes)) return DecodeError::UnknownKind;
    if (!holds(bytes, 0, kDirectoryHeader)) return DecodeError::CutShort;
    const std::size_t count = le16(bytes.data() + 4);
    if (count == 0) return DecodeError::BadHeader;
    if (!holds(bytes, kDirectoryHeader, count * kEntrySize)) return DecodeError::CutShort;
    const Entry entry = chooseEntry(bytes, count);
    if (!holds(bytes, entry.offset, entry.size)) return DecodeError::CutShort;
    const auto image = bytes.subspan(entry.offset, entry.size);

    if (isPng(image)) {
        auto picture = withAlpha(decodePng(image, limits));
        if (picture) picture->isIcon = true;
        return picture;
    }
    return decodeIconBitmap(image, limits);
}

}  // namespace

bool isIcon(std::span<const std::uint8_t> bytes) {
    return holds(bytes, 0, 4) && le16(bytes.data()) == 0 && le16(bytes.data() + 2) == 1;
}

Decoded decodeIcon(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    return catchingOutOfMemory([&] { return decodeIconPicture(bytes, limits); });
}

}  // namespace lumipad
