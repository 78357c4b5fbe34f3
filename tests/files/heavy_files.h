// Small files whose headers claim huge pictures, or whose chunks claim huge lengths: the files a
// load must answer in time and memory that follow what is shown, not what is claimed. Each is
// written into a folder; the loads' tests and the codec benchmark share them.
#pragma once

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

}  // namespace lumipad::test
