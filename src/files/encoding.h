// What every encoder returns: a whole file in memory, or the one reason there is none.
#pragma once

#include "files/picture.h"
#include "files/result.h"

namespace lumipad {

enum class EncodeError {
    EmptyPicture,  // the picture has no pixels
    TooLarge,      // the file would be larger than its format can describe
    LibraryError,  // libpng or libjpeg refused the picture
    OutOfMemory,   // memory ran out while encoding
};

// A short text for people, such as "the picture has no pixels"; never null.
const char* describe(EncodeError error);

using Encoded = Result<Bytes, EncodeError>;

}  // namespace lumipad
