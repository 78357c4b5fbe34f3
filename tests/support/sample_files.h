// Small valid files of every kind we read: the seeds of the fuzzer's corpus and the starting
// points of the mutation sweep.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/picture_bytes.h"

namespace lumipad::test {

struct SampleFile {
    std::string name;
    Bytes bytes;
    // Larger than the shown part, so that the fuzzer starts from files whose decoding stops
    // showing rows and columns; too slow for the byte-by-byte sweep.
    bool large = false;
    // The picture the file holds, where it was made from one byte by byte: RGB, RGBA for icons,
    // top row first. Empty for files a library made.
    Bytes pixels{};
};

std::vector<SampleFile> sampleFiles();

}  // namespace lumipad::test
