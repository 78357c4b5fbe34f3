/*
 * Keeps images in a map keyed by id: the fixed numbers 0 to 3, and handles counted upward from
 * 1000. make reuses memory from the spare list kept from freed images when a block fits, and
 * allocates otherwise. free sends an image's memory to that list. An optional gate can refuse any
 * creation. copyInto fills a new image from a source and leaves the rest black; when the memory is
 * fresh it skips pages that are all zeros.
 */
#include "drawing/image_store.h"

#include <algorithm>
#include <cstring>

namespace lumipad {

namespace {
// At most two freed blocks are kept; memory beyond them is given back.
constexpr std::size_t kMaxSpare = 2;
}

namespace {

void copyWhole(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    std::memcpy(to, from, count);
}

// Black, with the source's top-left part copied in, row by row. `zeroed`: the image's memory is
// still all zero, so it needs no clearing and takes only the source's pages that are not zeros.
void copyInto(Raster& image, const Raster& source, bool zeroed) {
    // Zeroed mode writes only pages that hold something, so it relies on the destination already
    // being zero.
    const auto copy = zeroed ? copyIntoZeroed : copyWhole;
    // With the same row layout and a source at least as tall, the image's bytes form one
    // contiguous prefix of the source.
    if (source.stride() == image.stride() && source.height() >= image.height()) {
        copy(image.data(), source.data(), image.byteSize());
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.stride());
    const std::size_t copied =
        static_cast<std::size_t>(std::min(image.width(), source.width())) * 3;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = image.row(y);
        const std::size_t taken = y < source.height() ? copied : 0;
        if (taken > 0) copy(row, source.row(y), taken);
        // Reused memory still holds old pixels, so the part of each row that was not copied,
        // including rows below the source, must be set to zero.
        if (!zeroed) std::memset(row + taken, 0, rowBytes - taken);
    }
}

}  // namespace

Raster ImageStore::make(int width, int height, const Raster* source) {
    const std::size_t size =
        static_cast<std::size_t>(rasterStride(width)) * static_cast<std::size_t>(height);
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
        // A block fits when it is at least the size needed and at most a quarter larger: a size of
        // 1000 bytes accepts blocks of 1000 to 1250.
        if (it->capacity() >= size && it->capacity() <= size + size / 4) {
            PixelMemory memory = std::move(*it);
            spare_.erase(it);
            // The memory is cleared only without a source; with one, copyInto writes every byte.
            Raster image = Raster::reuse(std::move(memory), width, height, source == nullptr);
            if (source != nullptr) copyInto(image, *source, false);
            return image;
        }
    }
    // Freshly made raster memory is taken as all zero, which copyInto's zeroed mode needs.
    Raster image(width, height);
    if (source != nullptr) copyInto(image, *source, true);
    return image;
}

bool ImageStore::create(ImageId fixedNumber, int width, int height) {
    if (fixedNumber < 0 || fixedNumber >= kFixedImageCount) return false;
    if (width <= 0 || height <= 0) return false;
    if (gate_ && !gate_(width, height)) return false;
    // Freeing first puts the old memory on the spare list, so re-creating an image of the same
    // size can reuse it.
    free(fixedNumber);
    images_.emplace(fixedNumber, make(width, height));
    return true;
}

bool ImageStore::adopt(ImageId fixedNumber, Raster&& raster) {
    if (fixedNumber < 0 || fixedNumber >= kFixedImageCount) return false;
    free(fixedNumber);
    images_.emplace(fixedNumber, std::move(raster));
    return true;
}

ImageId ImageStore::createHandleCopy(int width, int height, const Raster& source) {
    if (width <= 0 || height <= 0) return kNullImage;
    if (gate_ && !gate_(width, height)) return kNullImage;
    // Handles only ever increase, so a freed handle is never given out again.
    const ImageId id = nextHandle_++;
    images_.emplace(id, make(width, height, &source));
    return id;
}

bool ImageStore::exists(ImageId id) const { return id != kNullImage && images_.count(id) != 0; }

void ImageStore::free(ImageId id) {
    auto it = images_.find(id);
    if (it == images_.end()) return;
    PixelMemory memory = it->second.releaseMemory();
    images_.erase(it);
    // Empty memory is not kept.
    if (spare_.size() < kMaxSpare && !memory.empty()) spare_.push_back(std::move(memory));
}

Raster* ImageStore::pixelsToDraw(ImageId id) {
    auto it = images_.find(id);
    return it == images_.end() ? nullptr : &it->second;
}

const Raster* ImageStore::get(ImageId id) const {
    auto it = images_.find(id);
    return it == images_.end() ? nullptr : &it->second;
}

}  // namespace lumipad
