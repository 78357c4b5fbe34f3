// The codecs behind picture_file.h. Each kind of file has an "is this mine", judged by its
// first bytes alone, and a decoder; PNG, JPEG and BMP also an encoder. Tests, the benchmark and
// the fuzzer use these directly.
#pragma once

#include <cstdint>
#include <span>

#include "drawing/raster.h"
#include "files/byte_source.h"
#include "files/decoding.h"
#include "files/encoding.h"
#include "files/picture.h"

namespace lumipad {

// False when either side is below one pixel or the picture is beyond the limits.
bool withinLimits(std::int64_t width, std::int64_t height, const DecodeLimits& limits);
// The black top-left part, at most kShownSide a side, of a width × height picture: BadSize
// below one pixel a side, TooLarge beyond the limits, OutOfMemory.
Decoded makePicture(std::int64_t width, std::int64_t height, int channels,
                    const DecodeLimits& limits);

// How many first bytes of a file recognise() needs.
constexpr std::size_t kRecognitionBytes = 10;

bool isIcon(std::span<const std::uint8_t> head);
bool isBmp(std::span<const std::uint8_t> head);
bool isJpeg(std::span<const std::uint8_t> head);
bool isPng(std::span<const std::uint8_t> head);

enum class FileKind { Unknown, Icon, Bmp, Jpeg, Png };
// Decided by the first bytes alone, asking icon, BMP, JPEG and PNG in that order.
FileKind recognise(std::span<const std::uint8_t> head);

// Each gives the shown part of the picture, refuses a source that is not its own kind with
// UnknownKind, and never throws.
Decoded decodePng(const ByteSource& file, const DecodeLimits& limits);
Decoded decodeJpeg(const ByteSource& file, const DecodeLimits& limits);
Decoded decodeBmp(const ByteSource& file, const DecodeLimits& limits);
Decoded decodeIcon(const ByteSource& file, const DecodeLimits& limits);

// Complete files in memory. EmptyPicture for a raster without pixels, LibraryError when libpng
// or libjpeg refuses the picture (a JPEG is at most 65,500 pixels a side), TooLarge for a BMP of
// 4 GiB or more.
Encoded encodePng(const Raster& picture);
Encoded encodeJpeg(const Raster& picture, int quality);
Encoded encodeBmp(const Raster& picture);

}  // namespace lumipad
