// Small files whose headers claim huge pictures, or whose chunks claim huge lengths: the files a
// load must answer in time and memory that follow what is shown, not what is claimed. Each is
// written into a folder; the loads' tests and the codec benchmark share them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/decoding.h"

namespace lumipad::test {

struct HeavyFile {
    std::string name;
    // Writes the file as `path`; false where the file system cannot hold it (a sparse file).
    std::function<bool(const std::string& path)> write;
    // What loading it must give: a picture, or a failure for the reason named.
    std::optional<DecodeError> outcome;
};

const std::vector<HeavyFile>& heavyFiles();

// A JPEG of the given size, 4:2:0, made of marker segments alone. Progressive: a DC scan and
// then `scans` - 1 AC scans of the first component; baseline: one scan. No scan holds any data:
// libjpeg takes what is missing for zeros, so each scan is a pass over the blocks for nothing.
std::vector<std::uint8_t> jpegWithoutData(std::uint16_t width, std::uint16_t height,
                                          bool progressive, int scans);

}  // namespace lumipad::test
