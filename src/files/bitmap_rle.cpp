// The run-length forms of bitmap pixel data. Each code is two bytes: a count above zero is a run
// of that many pixels; a zero count is followed by 0 (end of line), 1 (end of picture), 2 (a
// jump right and up by the next two bytes) or a number of pixels given literally, their bytes
// filled to an even count. Every code is read, whatever is shown, since the data must reach its
// end for the file to load; each costs the same whether or not its pixels are shown.
#include <algorithm>

#include "files/bitmap_rows.h"

namespace lumipad {

namespace {

class RunPainter {
  public:
    RunPainter(std::span<const std::uint8_t> palette, int width, int height, bool bottomUp,
               const ShownPart& shown)
        : palette_(palette), width_(width), height_(height), bottomUp_(bottomUp), shown_(shown) {}

    bool pastLastRow() const { return row_ >= height_; }

    // `count` pixels alternating between two indices (an RLE8 run repeats one). Pixels past the
    // row's end are dropped; the position stays clamped there, so that no amount of runs can
    // overflow it.
    void run(int count, unsigned first, unsigned second) {
        const int end = std::min(x_ + count, width_);
        const int shownEnd = std::min(end, shownRowEnd());
        for (int i = 0; x_ < shownEnd; ++i, ++x_) paint(i % 2 ? second : first);
        x_ = end;
    }
    void put(unsigned index) {
        if (x_ >= width_) return;
        if (x_ < shownRowEnd()) paint(index);
        ++x_;
    }
    void skip(int right, int up) {
        x_ = std::min(x_ + right, width_);
        row_ = std::min(row_ + up, height_);
    }
    void nextLine() {
        x_ = 0;
        row_ = std::min(row_ + 1, height_);
    }

  private:
    int pictureRow() const { return bottomUp_ ? height_ - 1 - row_ : row_; }
    // Where the shown pixels of the current row end: nothing when the row is not shown.
    int shownRowEnd() const { return pictureRow() < shown_.height ? shown_.width : 0; }
    void paint(unsigned index) {
        const std::size_t at =
            (static_cast<std::size_t>(pictureRow()) * static_cast<std::size_t>(shown_.width) +
             static_cast<std::size_t>(x_)) *
            3;
        putTableColor(palette_, index, shown_.rgb + at);
    }

    std::span<const std::uint8_t> palette_;
    int width_;
    int height_;
    bool bottomUp_;
    ShownPart shown_;
    int x_ = 0;
    int row_ = 0;
};

}  // namespace

bool decodeRunLengths(SourceReader& data, int bitsPerPixel, std::span<const std::uint8_t> palette,
                      int width, int height, bool bottomUp, const ShownPart& shown) {
    RunPainter painter(palette, width, height, bottomUp, shown);
    std::uint8_t code[2];
    std::uint8_t literal[255];
    while (!painter.pastLastRow()) {
        if (!data.readInto(code)) return false;
        const int count = code[0];
        const std::uint8_t value = code[1];
        if (count > 0) {
            // An RLE4 run alternates the two halves of its byte.
            const unsigned first = bitsPerPixel == 8 ? value : value >> 4u;
            const unsigned second = bitsPerPixel == 8 ? value : value & 0x0fu;
            painter.run(count, first, second);
        } else if (value == 0) {
            painter.nextLine();
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (!data.readInto(code)) return false;
            painter.skip(code[0], code[1]);
        } else {
            const std::size_t bytes = bitsPerPixel == 8 ? value : (value + 1u) / 2;
            if (!data.readInto({literal, bytes})) return false;
            for (int i = 0; i < value; ++i) painter.put(indexAt(literal, i, bitsPerPixel));
            // The filler byte may be missing at the very end.
            if (bytes % 2 != 0) data.skip(1);
        }
    }
    return true;
}

}  // namespace lumipad
