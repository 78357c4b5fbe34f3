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

Entry entryAt(std::span<const std::uint8_t> directory, std::size_t i) {
    const std::uint8_t* e = directory.data() + i * kEntrySize;
    return {e[0], e[1], le16(e + 6), le32(e + 8), le32(e + 12)};
}

// Among the entries as large as the first, the deepest; the earlier one on a tie.
Entry chooseEntry(std::span<const std::uint8_t> directory, std::size_t count) {
    Entry best = entryAt(directory, 0);
    const Entry first = best;
    for (std::size_t i = 1; i < count; ++i) {
        const Entry e = entryAt(directory, i);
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

// Masks that cannot be used leave 16-bit pixels 5-6-5 and 32-bit ones blue, green, red.
bool layoutOf(int bitsPerPixel, std::uint32_t compression, const std::optional<ChannelMasks>& masks,
              RowLayout& layout) {
    const auto masked = [&](RowLayout fixed) {
        return (masks ? maskedLayout(*masks, bitsPerPixel) : std::nullopt).value_or(fixed);
    };
    switch (bitsPerPixel) {
        case 1:
        case 4:
        case 8:
            layout = RowLayout::Indexed;
            return compression == 0;
        case 16:
            layout = compression == 3 ? masked(RowLayout::Rgb565) : RowLayout::Rgb555;
            return compression == 0 || compression == 3;
        case 24:
            layout = RowLayout::Bgr;
            return compression == 0;
        case 32:
            layout = masked(RowLayout::Bgrx);
            return compression == 0 || compression == 3;
        default:
            return false;
    }
}

constexpr std::size_t kBitmapHeaderSize = 40;

// The information header of a bitmap entry, whose height counts the colour image and the mask
// together.
struct IconBitmapHeader {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // of the colour image alone
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::optional<ChannelMasks> masks;  // of bit-field pixels, when the entry stores them
    RowLayout layout = RowLayout::Bgr;
    bool supported = false;  // a depth and compression we decode
};

std::optional<ChannelMasks> storedMasks(const ByteSource& image, const IconBitmapHeader& h) {
    if (h.compression != 3) return std::nullopt;
    return masksStoredAt(h.headerSize, image, kBitmapHeaderSize);
}

// `p` points at the header's 40 bytes.
IconBitmapHeader readBitmapHeader(const ByteSource& image, const std::uint8_t* p) {
    IconBitmapHeader h;
    h.headerSize = le32(p);
    h.width = le32s(p + 4);
    h.height = le32s(p + 8) / 2;
    h.bitsPerPixel = le16(p + 14);
    h.compression = le32(p + 16);
    h.colorsUsed = le32(p + 32);
    h.masks = storedMasks(image, h);
    h.supported = layoutOf(h.bitsPerPixel, h.compression, h.masks, h.layout);
    return h;
}

std::optional<DecodeError> checkHeader(const IconBitmapHeader& h, const DecodeLimits& limits) {
    if (h.headerSize < kBitmapHeaderSize) return DecodeError::BadHeader;
    if (h.width <= 0 || h.height <= 0) return DecodeError::BadSize;
    if (!h.supported) return DecodeError::Unsupported;
    if (!withinLimits(h.width, h.height, limits)) return DecodeError::TooLarge;
    return std::nullopt;
}

// Where the parts of a bitmap entry lie: header, colour table, colour rows, mask rows. Rows run
// bottom to top.
struct IconBitmapParts {
    std::uint64_t tableSize = 0;
    std::uint64_t xorOffset = 0;
    std::uint64_t xorRow = 0;
    std::uint64_t maskOffset = 0;
    std::uint64_t maskRow = 0;
    bool hasMask = false;
};

// Nothing when the colour rows, or the mask that an entry without its own alpha needs, are
// not all in the entry.
std::optional<IconBitmapParts> locateParts(const ByteSource& image, const IconBitmapHeader& h) {
    IconBitmapParts parts;
    if (h.layout == RowLayout::Indexed) {
        const std::uint64_t entries = std::uint64_t{1} << h.bitsPerPixel;
        parts.tableSize =
            4 * (h.colorsUsed != 0 && h.colorsUsed < entries ? h.colorsUsed : entries);
    } else if (h.compression == 3 && h.headerSize == kBitmapHeaderSize) {
        parts.tableSize = kStoredMasksSize;
    }
    parts.xorOffset = std::uint64_t{h.headerSize} + parts.tableSize;
    parts.xorRow = storedRowSize(h.width, h.bitsPerPixel);
    parts.maskRow = storedRowSize(h.width, 1);
    const std::uint64_t xorSize = parts.xorRow * static_cast<std::uint64_t>(h.height);
    if (!image.holds(parts.xorOffset, xorSize)) return std::nullopt;
    parts.maskOffset = parts.xorOffset + xorSize;
    parts.hasMask =
        image.holds(parts.maskOffset, parts.maskRow * static_cast<std::uint64_t>(h.height));
    // Without a 32-bit alpha channel the mask is the only word on transparency.
    if (!parts.hasMask && h.bitsPerPixel != 32) return std::nullopt;
    return parts;
}

// Icons without an alpha channel of their own store it as zeros: whether any pixel of the whole
// colour image has a nonzero fourth byte. Read until one is found.
bool hasOwnAlpha(const ByteSource& image, const IconBitmapParts& parts, const IconBitmapHeader& h) {
    SourceReader reader(image, parts.xorOffset);
    std::uint64_t left = parts.xorRow * static_cast<std::uint64_t>(h.height);
    std::uint64_t at = 0;  // of the piece in the colours
    while (left > 0) {
        const auto piece =
            reader.next(static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 16)));
        if (piece.empty()) return false;
        // 32-bit rows have no padding: the alphas are bytes 3, 7, 11 and so on of the colours.
        const auto firstAlpha = static_cast<std::size_t>((3 + 4 - at % 4) % 4);
        for (std::size_t i = firstAlpha; i < piece.size(); i += 4)
            if (piece[i] != 0) return true;
        at += piece.size();
        left -= piece.size();
    }
    return false;
}

// The shown rows' colours, and their opacity from the pixels themselves, the mask, or neither.
bool readShownRows(const ByteSource& image, const IconBitmapHeader& h, const IconBitmapParts& parts,
                   std::span<const std::uint8_t> table, bool ownAlpha, Picture& picture) {
    const RowFormat format{h.layout, h.bitsPerPixel, table, h.masks.value_or(ChannelMasks{})};
    std::vector<std::uint8_t> colours(usedRowSize(picture.width, h.bitsPerPixel));
    std::vector<std::uint8_t> mask(usedRowSize(picture.width, 1));
    const std::size_t outRow = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y) {
        const auto stored = static_cast<std::uint64_t>(h.height - 1 - y);
        if (!image.read(parts.xorOffset + parts.xorRow * stored, colours)) return false;
        std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * outRow;
        unpackRow(format, colours.data(), picture.width, out, 4);
        if (ownAlpha) {
            for (int x = 0; x < picture.width; ++x) out[x * 4 + 3] = colours[x * 4 + 3];
        } else if (parts.hasMask) {
            if (!image.read(parts.maskOffset + parts.maskRow * stored, mask)) return false;
            // Mask bit set: transparent.
            for (int x = 0; x < picture.width; ++x)
                out[x * 4 + 3] = indexAt(mask.data(), x, 1) ? 0 : 255;
        } else {
            for (int x = 0; x < picture.width; ++x) out[x * 4 + 3] = 255;
        }
    }
    return true;
}

Decoded decodeIconBitmap(const ByteSource& image, const DecodeLimits& limits) {
    std::uint8_t headerBytes[kBitmapHeaderSize];
    if (!image.read(0, headerBytes)) return DecodeError::CutShort;
    const IconBitmapHeader h = readBitmapHeader(image, headerBytes);
    if (const auto error = checkHeader(h, limits)) return *error;
    const auto parts = locateParts(image, h);
    if (!parts) return DecodeError::CutShort;

    std::uint8_t tableBytes[256 * 4];
    std::span<const std::uint8_t> table;
    if (h.layout == RowLayout::Indexed) {
        const auto bytes = std::span(tableBytes).first(static_cast<std::size_t>(parts->tableSize));
        if (!image.read(h.headerSize, bytes)) return DecodeError::CutShort;
        table = bytes;
    }
    auto picture = makePicture(h.width, h.height, 4, limits);
    if (!picture) return picture;
    picture->isIcon = true;
    // Masks that take colour from the fourth byte leave it no alpha.
    const bool alphaByteFree = h.layout != RowLayout::Masked ||
                               ((h.masks->red | h.masks->green | h.masks->blue) & 0xff000000u) == 0;
    const bool ownAlpha = h.bitsPerPixel == 32 && alphaByteFree && hasOwnAlpha(image, *parts, h);
    if (!readShownRows(image, h, *parts, table, ownAlpha, *picture)) return DecodeError::CutShort;
    return picture;
}

Decoded decodeIconPicture(const ByteSource& file, const DecodeLimits& limits) {
    std::uint8_t head[kDirectoryHeader] = {};
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), sizeof head));
    if (!file.read(0, {head, length}) || !isIcon({head, length})) return DecodeError::UnknownKind;
    if (length < kDirectoryHeader) return DecodeError::CutShort;
    const std::size_t count = le16(head + 4);
    if (count == 0) return DecodeError::BadHeader;
    std::vector<std::uint8_t> directory(count * kEntrySize);
    if (!file.read(kDirectoryHeader, directory)) return DecodeError::CutShort;
    const Entry entry = chooseEntry(directory, count);
    if (!file.holds(entry.offset, entry.size)) return DecodeError::CutShort;
    const ByteSource image = file.part(entry.offset, entry.size);

    std::uint8_t signature[8] = {};
    if (image.read(0, signature) && isPng(signature)) {
        auto picture = withAlpha(decodePng(image, limits));
        if (picture) picture->isIcon = true;
        return picture;
    }
    return decodeIconBitmap(image, limits);
}

}  // namespace

bool isIcon(std::span<const std::uint8_t> head) {
    return holds(head, 0, 4) && le16(head.data()) == 0 && le16(head.data() + 2) == 1;
}

Decoded decodeIcon(const ByteSource& file, const DecodeLimits& limits) {
    return catchingOutOfMemory([&] { return decodeIconPicture(file, limits); });
}

}  // namespace lumipad
