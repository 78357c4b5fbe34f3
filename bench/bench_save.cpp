// What the backup costs a save over a file that must be overwritten in place (here one with a
// second hard link): the same save of a 480 x 480 BMP without and with the backup, with the
// flushes to disk that make it worth having and without them.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "drawing/raster.h"
#include "files/codecs.h"
#include "files/file_io.h"

namespace lumipad {
namespace {

class Folder {
  public:
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path() / "lumipad-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    bool made() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Pictures that differ in every byte, so each save really changes the file.
Bytes picture(std::uint8_t shade) {
    Raster r(480, 480);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width() * 3; ++x)
            r.row(y)[x] = static_cast<std::uint8_t>(shade + x * 7 + y * 13);
    return *encodeBmp(r);
}

void BM_SaveOverHardLinkedFile(benchmark::State& state) {
    const bool backup = state.range(0) != 0;
    const bool sync = state.range(1) != 0;
    Folder folder;
    if (!folder.made()) return state.SkipWithError("no temporary folder");
    const std::string path = folder.file("picture.bmp");
    const Bytes pictures[] = {picture(0), picture(1)};
    if (!replaceFile(path, pictures[1]) ||
        ::link(path.c_str(), folder.file("other name.bmp").c_str()) != 0)
        return state.SkipWithError("cannot set up the hard-linked file");

    FileOutput output;
    output.syncToDisk = sync;
    output.keepBackup = backup;
    std::size_t which = 0;
    for (auto _ : state) {
        if (!replaceFile(path, pictures[which], output)) return state.SkipWithError("save failed");
        which ^= 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(pictures[0].size()));
    state.SetLabel(std::string(backup ? "with backup" : "without backup") +
                   (sync ? ", flushed to disk" : ", not flushed"));
}
BENCHMARK(BM_SaveOverHardLinkedFile)
    ->ArgNames({"backup", "sync"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumipad
