// Any bytes at all through the picture decoders, with the program's own limits: whatever a
// header claims, a decoder must answer within the fuzzer's memory limit and keep its picture
// consistent.
#include <cstddef>
#include <cstdint>

#include "files/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto picture = lumipad::decodeImage({data, size});
    if (picture && (picture->width > lumipad::kShownSide || picture->height > lumipad::kShownSide ||
                    picture->pixels.size() != static_cast<std::size_t>(picture->width) *
                                                  picture->height * picture->channels)) {
        __builtin_trap();
    }
    return 0;
}
