// Reading PNG, JPEG, BMP and icon files, recognised by their content, and writing PNG, JPEG
// and BMP files: what the program calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "drawing/raster.h"
#include "files/byte_source.h"
#include "files/decoding.h"
#include "files/encoding.h"
#include "files/file_io.h"
#include "files/picture.h"

namespace lumipad {

// The shown part of the picture in the file, read as far as decoding needs: a file of no kind we
// read fails after its first bytes. CannotRead when the file cannot be opened or read.
Decoded loadImage(const std::string& path, const DecodeLimits& limits = {});
Decoded decodeImage(const ByteSource& file, const DecodeLimits& limits = {});
Decoded decodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
// Whether a picture of this size may be decoded at all within `limits`: the check a decoder
// makes from a header, before any pixels exist.
bool pictureSizeAllowed(std::int64_t width, std::int64_t height, const DecodeLimits& limits = {});

// A complete file in memory, or why the encoder made none (codecs.h); OutOfMemory when memory
// runs out.
Encoded encodeImage(const Raster& picture, SaveFormat format, int quality);

// Writes `picture` as a complete file in `format`; quality 0 to 10 matters for JPEG only. On
// failure nothing of an existing file of that name is lost. `output` chooses the way to the
// disk.
bool saveImage(const Raster& picture, const std::string& path, SaveFormat format, int quality,
               const FileOutput& output = {});

}  // namespace lumipad
