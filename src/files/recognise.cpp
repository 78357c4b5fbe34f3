#include "files/codecs.h"

namespace lumipad {

FileKind recognise(std::span<const std::uint8_t> bytes) {
    if (isIcon(bytes)) return FileKind::Icon;
    if (isBmp(bytes)) return FileKind::Bmp;
    if (isJpeg(bytes)) return FileKind::Jpeg;
    if (isPng(bytes)) return FileKind::Png;
    return FileKind::Unknown;
}

}  // namespace lumipad
