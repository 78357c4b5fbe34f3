// What every decoder shares: the limits it applies before it allocates, and what it returns,
// a picture or the one reason there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "files/picture.h"

namespace lumipad {

// No header may make a decoder allocate more than this. 65,535 per side lets every JPEG through
// (its own limit is 65,500); 2^28 pixels (16,384²) is well above any camera's picture and keeps
// the largest picture, four channels, at 1 GiB. libjpeg's own working memory is held to four
// bytes per allowed pixel as well.
struct DecodeLimits {
    std::int64_t maxSide = 65535;
    std::int64_t maxPixels = std::int64_t{1} << 28;
};

// Why a file gave no picture: one name for each rule that refuses a file.
enum class DecodeError {
    CannotRead,    // the file cannot be opened or read to its end, or is not a regular file
    UnknownKind,   // its first bytes are those of no kind of file we read
    CutShort,      // the data ends before the picture does
    BadSize,       // a stated width or height is zero or negative
    BadHeader,     // another header field breaks its format's rules
    TooLarge,      // the picture needs more than the limits allow: pixels, working memory, scans
    Unsupported,   // a well-formed form of the format that we do not decode
    LibraryError,  // libpng or libjpeg refused the data for a reason of its own
    OutOfMemory,   // memory ran out while decoding
};

// A decoded picture, or the reason there is none. Used as std::optional<Picture> is, plus
// error().
class Decoded {
  public:
    Decoded(Picture picture) : picture_(std::move(picture)) {}
    Decoded(DecodeError error) : error_(error) {}

    bool has_value() const { return picture_.has_value(); }
    explicit operator bool() const { return has_value(); }

    Picture& operator*() & { return *picture_; }
    const Picture& operator*() const& { return *picture_; }
    Picture&& operator*() && { return *std::move(picture_); }
    Picture* operator->() { return &*picture_; }
    const Picture* operator->() const { return &*picture_; }

    // The reason, or nothing when there is a picture.
    std::optional<DecodeError> error() const {
        if (has_value()) return std::nullopt;
        return error_;
    }

  private:
    std::optional<Picture> picture_;
    DecodeError error_ = DecodeError::LibraryError;
};

}  // namespace lumipad
