/*
 * Names a file's kind from its first bytes, trying icon, BMP, JPEG then PNG; the first match wins.
 */
#include "files/codecs.h"

namespace lumipad {

FileKind recognise(std::span<const std::uint8_t> head) {
    if (isIcon(head)) return FileKind::Icon;
    if (isBmp(head)) return FileKind::Bmp;
    if (isJpeg(head)) return FileKind::Jpeg;
    if (isPng(head)) return FileKind::Png;
    return FileKind::Unknown;
}

}  // namespace lumipad
