/*
 * Chooses a decoder from the file's first bytes and an encoder from SaveFormat. Byte spans and
 * paths both become a ByteSource passed to decodeImage, and saving builds the whole file in memory
 * before replaceFile writes it.
 */
#include "files/picture_file.h"

#include <algorithm>
#include <new>

#include "files/codecs.h"

namespace lumipad {

Decoded decodeImage(const ByteSource& file, const DecodeLimits& limits) {
    std::uint8_t head[kRecognitionBytes] = {};
    // A file shorter than kRecognitionBytes is read only as far as its size, so recognise sees
    // only bytes that exist; the rest of `head` stays zero.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), sizeof head));
    if (!file.read(0, {head, length})) return DecodeError::CannotRead;
    switch (recognise({head, length})) {
        case FileKind::Icon:
            return decodeIcon(file, limits);
        case FileKind::Bmp:
            return decodeBmp(file, limits);
        case FileKind::Jpeg:
            return decodeJpeg(file, limits);
        case FileKind::Png:
            return decodePng(file, limits);
        case FileKind::Unknown:
            break;
    }
    return DecodeError::UnknownKind;
}

Decoded decodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    return decodeImage(ByteSource::inMemory(bytes), limits);
}

// This is the same test makePicture applies, so a caller can refuse a size from a header without
// allocating anything.
bool pictureSizeAllowed(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
    return withinLimits(width, height, limits);
}

Decoded loadImage(const std::string& path, const DecodeLimits& limits) {
    const auto file = ByteSource::openFile(path);
    if (!file) return DecodeError::CannotRead;
    return decodeImage(*file, limits);
}

Encoded encodeImage(const Raster& picture, SaveFormat format, int quality) {
    // Running out of memory in any encoder becomes OutOfMemory here, so no bad_alloc reaches the
    // caller.
    try {
        switch (format) {
            case SaveFormat::Png:
                return encodePng(picture);
            case SaveFormat::Jpeg:
                return encodeJpeg(picture, quality);
            case SaveFormat::Bmp:
                return encodeBmp(picture);
        }
    } catch (const std::bad_alloc&) {
        return EncodeError::OutOfMemory;
    }
    // A value outside SaveFormat names no encoder.
    return EncodeError::LibraryError;
}

bool saveImage(const Raster& picture, const std::string& path, SaveFormat format, int quality,
               const FileOutput& output) {
    // An empty path fails before any encoding work is done.
    if (path.empty()) return false;
    // The whole file is made before the disk is touched, so a failing encoder costs nothing.
    const auto bytes = encodeImage(picture, format, quality);
    return bytes && replaceFile(path, *bytes, output);
}

}  // namespace lumipad
