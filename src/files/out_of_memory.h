// Memory running out is one more way for a file not to load: the decoders' public faces turn
// it into a named error, so that no exception leaves the library.
#pragma once

#include <new>

#include "files/decoding.h"

namespace lumipad {

template <typename Decode>
Decoded catchingOutOfMemory(Decode&& decode) {
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        return DecodeError::OutOfMemory;
    }
}

}  // namespace lumipad
