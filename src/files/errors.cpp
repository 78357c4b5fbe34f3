// The texts of the reasons a file could not be read or made.
#include <cstddef>
#include <iterator>

#include "files/decoding.h"
#include "files/encoding.h"

namespace lumipad {

namespace {

// Indexed by the enumerator's value; anything past the end is a value no code gave.
template <std::size_t N>
const char* textOf(const char* const (&texts)[N], int value) {
    if (value < 0 || static_cast<std::size_t>(value) >= N) return "an unknown error";
    return texts[value];
}

}  // namespace

const char* describe(DecodeError error) {
    static constexpr const char* kTexts[] = {
        "the file cannot be read",
        "not a kind of picture file that can be read",
        "the file ends before the picture does",
        "the picture has no width or height",
        "the file's header breaks the rules of its format",
        "the picture is too large",
        "a form of the format that cannot be read",
        "the picture library refused the data",
        "not enough memory",
    };
    static_assert(std::size(kTexts) == static_cast<std::size_t>(DecodeError::OutOfMemory) + 1);
    return textOf(kTexts, static_cast<int>(error));
}

const char* describe(EncodeError error) {
    static constexpr const char* kTexts[] = {
        "the picture has no pixels",
        "the picture is too large for the format",
        "the picture library refused the picture",
        "not enough memory",
    };
    static_assert(std::size(kTexts) == static_cast<std::size_t>(EncodeError::OutOfMemory) + 1);
    return textOf(kTexts, static_cast<int>(error));
}

}  // namespace lumipad
