/*
 * Holds at most one open target between beginDrawing and endDrawing. Each raster operation
 * forwards to the matching raster_ops function and unites the rectangle that function reports into
 * changed_. When no target is open, every operation does nothing. endDrawing calls showCanvas_
 * only for a canvas pair that changed something.
 */
#include "drawing/drawing.h"

#include "drawing/raster_ops.h"

namespace lumipad {

Drawing::Drawing(ImageStore& images, Raster& canvasSurface, ShowCanvas showCanvas)
    : images_(images), canvas_(canvasSurface), showCanvas_(std::move(showCanvas)) {}

bool Drawing::beginDrawing(Target target) {
    // Pairs do not nest: a second begin fails until the open target is ended.
    if (open_ != nullptr) return false;
    Raster* raster =
        target.kind == Target::Kind::Canvas ? &canvas_ : images_.pixelsToDraw(target.image);
    // A target with no pixel bytes is never opened.
    if (raster == nullptr || raster->byteSize() == 0) return false;
    open_ = raster;
    openIsCanvas_ = target.kind == Target::Kind::Canvas;
    changed_ = {};
    return true;
}

void Drawing::endDrawing() {
    if (open_ == nullptr) return;
    // The state is copied and cleared before the callback, so the callback runs with nothing open
    // and a beginDrawing made inside it can succeed.
    const bool wasCanvas = openIsCanvas_;
    const Rect changed = changed_;
    open_ = nullptr;
    openIsCanvas_ = false;
    changed_ = {};
    if (wasCanvas && !changed.empty() && showCanvas_) showCanvas_(changed);
}

// unite treats an empty rectangle as nothing, so the first change of a pair becomes changed_ as it
// stands.
void Drawing::markChanged(const Rect& changed) { changed_ = unite(changed_, changed); }

void Drawing::fillRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                       Color color) {
    if (open_) markChanged(lumipad::fillRect(*open_, x, y, width, height, color));
}

void Drawing::fillEllipse(std::int64_t cx, std::int64_t cy, std::int64_t rx, std::int64_t ry,
                          Color color) {
    if (open_) markChanged(lumipad::fillEllipse(*open_, cx, cy, rx, ry, color));
}

void Drawing::fillCircle(std::int64_t cx, std::int64_t cy, std::int64_t r, Color color) {
    if (open_) markChanged(lumipad::fillCircle(*open_, cx, cy, r, color));
}

void Drawing::drawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                       Color color) {
    if (open_) markChanged(lumipad::drawLine(*open_, x1, y1, x2, y2, color));
}

void Drawing::drawThickLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                            std::int64_t w, Color color) {
    if (open_) markChanged(lumipad::drawThickLine(*open_, x1, y1, x2, y2, w, color));
}

void Drawing::floodFill(std::int64_t x, std::int64_t y, Color color) {
    if (open_) markChanged(lumipad::floodFill(*open_, x, y, color));
}

void Drawing::blitImage(const Raster& source, std::int64_t x, std::int64_t y) {
    if (open_) markChanged(lumipad::blitImage(*open_, source, x, y));
}

void Drawing::restoreImage(const Raster& source, std::int64_t x, std::int64_t y) {
    if (open_) markChanged(lumipad::blitChangedRows(*open_, source, x, y));
}

void Drawing::blendImage(const Raster& colours, std::span<const std::uint8_t> opacity,
                         std::int64_t x, std::int64_t y) {
    if (open_) markChanged(lumipad::blendImage(*open_, colours, opacity, x, y));
}

}  // namespace lumipad
