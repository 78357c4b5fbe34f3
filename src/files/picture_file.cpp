#include "files/picture_file.h"

#include <new>

#include "files/codecs.h"

namespace lumipad {

Decoded decodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    switch (recognise(bytes)) {
        case FileKind::Icon:
            return decodeIcon(bytes, limits);
        case FileKind::Bmp:
            return decodeBmp(bytes, limits);
        case FileKind::Jpeg:
            return decodeJpeg(bytes, limits);
        case FileKind::Png:
            return decodePng(bytes, limits);
        case FileKind::Unknown:
            break;
    }
    return DecodeError::UnknownKind;
}

Decoded loadImage(const std::string& path) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return DecodeError::CannotRead;
    return decodeImage(*bytes);
}

std::optional<Bytes> encodeImage(const Raster& picture, SaveFormat format, int quality) {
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
    }
    return std::nullopt;
}

bool saveImage(const Raster& picture, const std::string& path, SaveFormat format, int quality,
               const FileOutput& output) {
    if (path.empty()) return false;
    // The whole file is made before the disk is touched, so a failing encoder costs nothing.
    const auto bytes = encodeImage(picture, format, quality);
    return bytes && replaceFile(path, *bytes, output);
}

}  // namespace lumipad
