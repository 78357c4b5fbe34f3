// Saving the canvas and loading picture files. Saves include writing the file but not the final
// flush to disk, whose cost depends on the disk alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/heavy_files.h"

namespace lumipad {
namespace {

// The integer a benchmark gets as its format argument is cast to SaveFormat and also indexes
// kFormatNames, so file names and labels follow the order of the SaveFormat enum.
enum Canvas { kBlack, kDrawing, kNoise };
const char* const kCanvasNames[] = {"black", "drawing", "noise"};
const char* const kFormatNames[] = {"png", "jpeg", "bmp"};

// Paints the half-open box [x0, x1) × [y0, y1), clipped by clamping the bounds: x0 = -5, x1 = 10
// on a 480-wide raster paints columns 0 to 9. A box with x1 <= x0 or y1 <= y0 paints nothing.
void fillRect(Raster& r, int x0, int y0, int x1, int y1, Color c) {
    for (int y = std::max(y0, 0); y < std::min(y1, r.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, r.width()); ++x) r.setPixel(x, y, c);
}

// Tests every pixel of the bounding square against the squared radius and skips pixels outside the
// raster, so circles may overhang any edge. A radius of 0 paints only the centre pixel.
void fillCircle(Raster& r, int cx, int cy, int radius, Color c) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (r.contains(x, y) && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                r.setPixel(x, y, c);
}

// What a user paints: a background, filled boxes and ellipses, and brush strokes of a few
// widths, in a handful of colours.
Raster typicalDrawing() {
    Raster r(480, 480);
    // The fixed seed makes every run draw the same picture, so file sizes and times compare across
    // runs.
    std::mt19937 random(42);
    auto colour = [&] { return rgb(random() % 256, random() % 256, random() % 256); };
    fillRect(r, 0, 0, 480, 480, rgb(20, 40, 90));
    for (int i = 0; i < 12; ++i) {
        // Corners lie below 440, so each box starts on the canvas. Extents of 20 to 139 by 20 to
        // 109 may carry it past the edge, where fillRect clips it.
        const int x = random() % 440, y = random() % 440;
        fillRect(r, x, y, x + 20 + random() % 120, y + 20 + random() % 90, colour());
    }
    for (int i = 0; i < 10; ++i)
        fillCircle(r, random() % 480, random() % 480, 10 + random() % 60, colour());
    for (int stroke = 0; stroke < 8; ++stroke) {
        const Color c = colour();
        const int width = 1 + random() % 12;
        // The start angle runs from 0 to 6.27 radians, almost a full turn.
        double x = random() % 480, y = random() % 480, angle = (random() % 628) / 100.0;
        for (int step = 0; step < 300; ++step) {
            // Each step turns by -0.10 to +0.10 radians and advances 2 pixels, so a 300-step
            // stroke wanders about 600 pixels and may leave the canvas, where fillCircle clips it.
            // A width of 1 gives radius 0, a single pixel.
            angle += ((random() % 21) - 10) / 100.0;
            x += 2 * std::cos(angle);
            y += 2 * std::sin(angle);
            fillCircle(r, static_cast<int>(x), static_cast<int>(y), width / 2, c);
        }
    }
    return r;
}

Raster noise(int width, int height) {
    Raster r(width, height);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) r.row(y)[x] = static_cast<std::uint8_t>(random());
    return r;
}

// Smooth gradients with a little grain, as a photograph has.
Raster photo(int width, int height) {
    Raster r(width, height);
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = r.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // The grain runs from -4 to +4. At 4000 × 3000, (x - y) / 40 spans -74 to 99, so blue
            // stays between 54 and 227 before grain, and the clamps matter only at the red and
            // green extremes.
            const int grain = static_cast<int>(random() % 9) - 4;
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / width + grain, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / height + grain, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(128 + (x - y) / 40 + grain, 0, 255));
        }
    }
    return r;
}

const Raster& canvas(int which) {
    // Built once, on the first call. Index 0 is a Raster left as constructed. `which` must be 0, 1
    // or 2, since nothing checks it.
    static const Raster canvases[] = {Raster(480, 480), typicalDrawing(), noise(480, 480)};
    return canvases[which];
}

class Folder {
  public:
    Folder() {
        // mkdtemp replaces the XXXXXX in place. On failure the folder falls back to ".", which the
        // destructor then leaves untouched.
        std::string pattern = std::filesystem::temp_directory_path() / "lumipad-bench-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : ".";
    }
    ~Folder() {
        std::error_code ignored;
        if (path_ != ".") std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

const Folder& folder() {
    // One folder serves every benchmark in this file and is removed when statics are destroyed at
    // exit.
    static const Folder f;
    return f;
}

// Passed to every save here so that the final flush to disk stays out of the timings.
const FileOutput kNoFlush{{}, false};

std::string canvasFile(int which, int format) {
    // For example, (1, 0) gives "<folder>/drawing.png". The save and load benchmarks with the same
    // arguments use the same file.
    return folder().file(std::string(kCanvasNames[which]) + "." + kFormatNames[format]);
}

void BM_SaveCanvas(benchmark::State& state) {
    const Raster& r = canvas(static_cast<int>(state.range(0)));
    const auto format = static_cast<SaveFormat>(state.range(1));
    const std::string path =
        canvasFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        if (!saveImage(r, path, format, 10, kNoFlush)) state.SkipWithError("save failed");
    // Reads the size of the file the last timed save left behind.
    state.SetLabel(std::string(kCanvasNames[state.range(0)]) + " " + kFormatNames[state.range(1)] +
                   ", " + std::to_string(std::filesystem::file_size(path)) + " bytes");
}

void BM_LoadCanvas(benchmark::State& state) {
    const std::string path =
        canvasFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Writes the file untimed before loading, so a load does not depend on the save benchmark
    // having run first. Its result is not checked here.
    saveImage(canvas(static_cast<int>(state.range(0))), path,
              static_cast<SaveFormat>(state.range(1)), 10, kNoFlush);
    for (auto _ : state) {
        auto picture = loadImage(path);
        if (!picture) state.SkipWithError("load failed");
        // Keeps the decoded picture from being dropped as unused.
        benchmark::DoNotOptimize(picture);
    }
    state.SetLabel(std::string(kCanvasNames[state.range(0)]) + " " + kFormatNames[state.range(1)]);
}

void canvasAndFormat(benchmark::internal::Benchmark* b) {
    // Registers nine pairs with format in the outer loop: png black, drawing, noise, then jpeg,
    // then bmp. The bound of 3 matches both name arrays.
    for (int format = 0; format < 3; ++format)
        for (int which = 0; which < 3; ++which) b->Args({which, format});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SaveCanvas)->Apply(canvasAndFormat);
BENCHMARK(BM_LoadCanvas)->Apply(canvasAndFormat);

// Where a PNG save's time goes: the encoder in memory, and zlib alone on the same bytes.
void BM_EncodePngInMemory(benchmark::State& state) {
    const Raster& r = canvas(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(encodePng(r));
    state.SetLabel(kCanvasNames[state.range(0)]);
}

void BM_DeflateLevel9Only(benchmark::State& state) {
    const Raster& r = canvas(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < r.height(); ++y) {
        // A zero byte before each row, PNG's filter-type byte for no filtering. For 480 × 480 that
        // gives 480 × 1441 = 691,680 bytes to compress.
        rows.push_back(0);
        rows.insert(rows.end(), r.row(y), r.row(y) + r.width() * 3);
    }
    // compressBound gives the worst-case output size, so compress2 cannot run out of room.
    std::vector<std::uint8_t> out(compressBound(rows.size()));
    for (auto _ : state) {
        // Reset every time, because compress2 overwrites it with the compressed length.
        uLongf size = out.size();
        compress2(out.data(), &size, rows.data(), rows.size(), 9);
        benchmark::DoNotOptimize(size);
    }
    state.SetLabel(kCanvasNames[state.range(0)]);
}

BENCHMARK(BM_EncodePngInMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateLevel9Only)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A camera-sized picture, made once per format and quality: quality 10 is what this program
// writes, 9 (libjpeg quality 90) what cameras commonly do.
const std::string& largeFile(SaveFormat format, int quality) {
    // Remembers one path per (format, quality). An empty entry means the file is not written yet,
    // so the 4000 × 3000 photo is encoded only on the first request.
    static std::map<std::pair<SaveFormat, int>, std::string> files;
    auto& path = files[{format, quality}];
    if (path.empty()) {
        path = folder().file("large-q" + std::to_string(quality) + "." +
                             kFormatNames[static_cast<int>(format)]);
        saveImage(photo(4000, 3000), path, format, quality, kNoFlush);
    }
    return path;
}

void BM_LoadLarge(benchmark::State& state) {
    const auto format = static_cast<SaveFormat>(state.range(0));
    const auto quality = static_cast<int>(state.range(1));
    const std::string& path = largeFile(format, quality);
    for (auto _ : state) {
        auto picture = loadImage(path);
        if (!picture) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(picture);
    }
    state.SetLabel(std::string("4000x3000 ") + kFormatNames[state.range(0)] + " quality " +
                   std::to_string(quality) + ", " +
                   std::to_string(std::filesystem::file_size(path)) + " bytes");
}

// JPEG is loaded at both qualities and PNG only at 10.
BENCHMARK(BM_LoadLarge)
    ->Args({static_cast<int>(SaveFormat::Jpeg), 10})
    ->Args({static_cast<int>(SaveFormat::Jpeg), 9})
    ->Args({static_cast<int>(SaveFormat::Png), 10})
    ->Unit(benchmark::kMillisecond);

// Files whose headers or chunks claim far more than is shown: each load or refusal, and the
// most memory it takes, measured in a child process of its own (peak resident memory above
// that of a child that loads nothing).
long childPeakKiB(const std::string& path) {
    // Loading in a child keeps this process's own peak, which earlier benchmarks have raised, out
    // of the figure. ru_maxrss is in kilobytes on Linux.
    const pid_t child = fork();
    if (child == 0) {
        // An empty path loads nothing, giving the baseline that BM_LoadHeavyClaim subtracts.
        if (!path.empty()) benchmark::DoNotOptimize(loadImage(path));
        // _exit skips static destructors, which in the child would otherwise run Folder's
        // destructor and delete the shared folder.
        _exit(0);
    }
    int status = 0;
    struct rusage usage = {};
    // Returns -1 if fork fails or wait4 does not reap that child. wait4 fills `usage` for that
    // child alone.
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
    return usage.ru_maxrss;
}

void BM_LoadHeavyClaim(benchmark::State& state) {
    const test::HeavyFile& heavy = test::heavyFiles()[static_cast<std::size_t>(state.range(0))];
    const std::string path = folder().file("heavy-" + std::to_string(state.range(0)));
    // Writes the file for this index on each run. The benchmark is skipped if the file system
    // refuses it.
    if (!heavy.write(path)) {
        state.SkipWithError("this file system cannot hold the file");
        return;
    }
    for (auto _ : state) {
        Decoded picture = loadImage(path);
        // The loader must report the outcome the heavy-file table expects, on every iteration.
        if (picture.error() != heavy.outcome) state.SkipWithError("not the expected outcome");
        benchmark::DoNotOptimize(picture);
    }
    // Measured once, after timing. For example, 150,000 KiB minus a 20,000 KiB baseline gives
    // 130,000 / 1024 ≈ 127 MiB.
    const long peak = childPeakKiB(path) - childPeakKiB("");
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
    // Removed once measured, so large files do not pile up in the folder.
    std::filesystem::remove(path);
    state.SetLabel(heavy.name);
}

BENCHMARK(BM_LoadHeavyClaim)
    ->DenseRange(0, static_cast<int>(test::heavyFiles().size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumipad
