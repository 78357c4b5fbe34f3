// What every decoder shares: the limits it applies before it allocates, and what it returns,
// a picture or the one reason there is none.
#pragma once

#include <cstdint>

#include "drawing/raster.h"
#include "files/picture.h"
#include "files/result.h"

namespace lumipad {

// No header may make a decoder allocate more than this, and no file may make a load slow: the
// work and memory of a load follow what is shown, the top-left kShownSide × kShownSide pixels.
// 65,535 per side lets every JPEG through (its own limit is 65,500); 2^28 pixels (16,384²) is
// well above any camera's picture. What cannot be streamed has bounds of its own.
struct DecodeLimits {
    std::int64_t maxSide = 65535;
    std::int64_t maxPixels = std::int64_t{1} << 28;
    // A PNG's image data once inflated: every row has to inflate for the file to check out, and
    // zlib inflates about half a gigabyte a second. One byte a pixel at the largest size.
    std::uint64_t maxPngData = std::uint64_t{1} << 28;
    // Progressive and multi-scan JPEG files keep every coefficient of the picture until their
    // last scan: libjpeg's working memory for them...
    std::int64_t maxJpegMemory = std::int64_t{192} << 20;
    // ...and the 8 × 8 blocks all their scans together pass over, a bound on their work.
    std::int64_t maxJpegScanBlocks = std::int64_t{16} << 20;
};

// Decoders keep only the part of a picture the canvas can show.
constexpr int kShownSide = kPictureSize;

// Why a file gave no picture: one name for each rule that refuses a file.
enum class DecodeError {
    CannotRead,    // the file cannot be opened or read to its end, or is not a regular file
    UnknownKind,   // its first bytes are those of no kind of file we read
    CutShort,      // the data ends before the picture does
    BadSize,       // a stated width or height is zero or negative
    BadHeader,     // another header field breaks its format's rules
    TooLarge,      // the picture needs more than the limits allow: pixels, data, memory, scans
    Unsupported,   // a well-formed form of the format that we do not decode
    LibraryError,  // libpng or libjpeg refused the data for a reason of its own
    OutOfMemory,   // memory ran out while decoding
};

// A short text for people, such as "the file ends before the picture does", to follow a
// message about the file; never null.
const char* describe(DecodeError error);

// A decoded picture, or the reason there is none.
using Decoded = Result<Picture, DecodeError>;

}  // namespace lumipad
