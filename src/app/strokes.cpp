#include "app/strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/controls.h"
#include "app/images.h"

namespace lumipad {

namespace {

// Puts the picture from before the stroke back on the open canvas. Only rows that differ from
// it are rewritten and shown again: after the first move that is the last shape's rows.
void restoreSnapshot(const StrokeContext& stroke) {
    if (const Raster* snapshot = stroke.images.get(kStrokeSnapshot)) {
        stroke.drawing.restoreImage(*snapshot, 0, 0);
    }
}

// w / 2, an exact half going to the even neighbour (9 gives 4, 11 gives 6).
std::int64_t brushRadius(std::int64_t w) {
    if (w % 2 == 0) return w / 2;
    const std::int64_t below = (w - 1) / 2;
    return below % 2 == 0 ? below : below + 1;
}

void brush(const StrokeContext& stroke, std::int64_t x, std::int64_t y) {
    const std::int64_t w = stroke.settings.lineWidth;
    if (w >= 1 && w <= 5) {
        stroke.drawing.fillRect(x, y, w, w, stroke.settings.penColor);
    } else {
        stroke.drawing.fillCircle(x, y, brushRadius(w), stroke.settings.penColor);
    }
}

void line(const StrokeContext& stroke, std::int64_t x, std::int64_t y) {
    restoreSnapshot(stroke);
    const Point64 start = stroke.strokeStart;
    const std::int64_t w = stroke.settings.lineWidth;
    if (w < 2) {
        stroke.drawing.drawLine(start.x, start.y, x, y, stroke.settings.penColor);
    } else {
        stroke.drawing.drawThickLine(start.x, start.y, x, y, w, stroke.settings.penColor);
    }
}

// The box's signed size; with Ctrl both sides take the larger signed value.
Point64 boxSize(const StrokeContext& stroke, std::int64_t x, std::int64_t y, bool ctrl) {
    Point64 d{x - stroke.strokeStart.x, y - stroke.strokeStart.y};
    if (ctrl) d.x = d.y = std::max(d.x, d.y);
    return d;
}

void box(const StrokeContext& stroke, std::int64_t x, std::int64_t y, bool ctrl) {
    restoreSnapshot(stroke);
    const Point64 s = stroke.strokeStart;
    const Point64 d = boxSize(stroke, x, y, ctrl);
    stroke.drawing.fillRect(s.x, s.y, d.x, d.y, stroke.settings.penColor);
}

void frame(const StrokeContext& stroke, std::int64_t x, std::int64_t y, bool ctrl) {
    restoreSnapshot(stroke);
    const Point64 s = stroke.strokeStart;
    const Point64 d = boxSize(stroke, x, y, ctrl);
    const std::int64_t w = stroke.settings.lineWidth;
    const Color pen = stroke.settings.penColor;
    // Top, left, bottom, right. With a negative size a bar reaches back from its anchor, so a
    // frame drawn up or left has its bars outside the rectangle and open corners.
    stroke.drawing.fillRect(s.x, s.y, d.x, w, pen);
    stroke.drawing.fillRect(s.x, s.y, w, d.y, pen);
    stroke.drawing.fillRect(s.x, s.y + d.y - w, d.x, w, pen);
    stroke.drawing.fillRect(s.x + d.x - w, s.y, w, d.y, pen);
}

void ellipse(const StrokeContext& stroke, std::int64_t x, std::int64_t y, bool ctrl) {
    restoreSnapshot(stroke);
    const Point64 s = stroke.strokeStart;
    const std::int64_t rx = std::abs(x - s.x);
    const std::int64_t ry = ctrl ? rx : std::abs(y - s.y);
    stroke.drawing.fillEllipse(s.x, s.y, rx, ry, stroke.settings.penColor);
}

}  // namespace

void handleCanvasEvent(const StrokeContext& stroke, const CanvasEvent& event) {
    std::int64_t x = event.x;
    std::int64_t y = event.y;
    if (stroke.settings.gridStep > 1) {
        x = snapToGrid(x, stroke.settings.gridStep);
        y = snapToGrid(y, stroke.settings.gridStep);
    }
    switch (event.kind) {
        case CanvasEventKind::Press:
            // The snapshot is taken whatever the tool, before the stroke's start moves.
            if (stroke.drawing.beginDrawing(Target::of(kStrokeSnapshot))) {
                stroke.drawing.blitImage(stroke.drawing.canvasImage(), 0, 0);
                stroke.drawing.endDrawing();
            }
            stroke.strokeStart = {x, y};
            applyTool(stroke, x, y, event);
            break;
        case CanvasEventKind::Move:
            if ((event.buttons & kLeftButton) != 0) applyTool(stroke, x, y, event);
            break;
        case CanvasEventKind::Release:
            applyTool(stroke, x, y, event);
            if (stroke.settings.currentTool != 0)
                runHistoryCommand(stroke.undo, HistoryCommand::Save);
            break;
        case CanvasEventKind::Other:
            break;
    }
}

void applyTool(const StrokeContext& stroke, std::int64_t x, std::int64_t y,
               const CanvasEvent& event) {
    // One drawing pair for the whole event: the window never shows the restored snapshot
    // without the shape drawn over it.
    if (!stroke.drawing.beginDrawing(Target::canvas())) return;
    const bool pressOrMove =
        event.kind == CanvasEventKind::Press || event.kind == CanvasEventKind::Move;
    switch (stroke.settings.currentTool) {
        case kBrushTool:
            if (pressOrMove) brush(stroke, x, y);
            break;
        case kLineTool:
            line(stroke, x, y);
            break;
        case kBoxTool:
            box(stroke, x, y, event.ctrl);
            break;
        case kFrameTool:
            frame(stroke, x, y, event.ctrl);
            break;
        case kEllipseTool:
            ellipse(stroke, x, y, event.ctrl);
            break;
        case kFillTool:
            if (event.kind == CanvasEventKind::Press) {
                stroke.drawing.floodFill(x, y, stroke.settings.penColor);
            }
            break;
        default:
            break;
    }
    stroke.drawing.endDrawing();
}

std::int64_t snapToGrid(std::int64_t v, std::int64_t g) {
    if (g < 1) return v;
    // Halfway points go to the lower multiple: the offset is g / 2.01, not g / 2.
    const auto step = static_cast<double>(g);
    const double snapped = step * std::trunc((static_cast<double>(v) + step / 2.01) / step);
    // Held inside the 64-bit range so that the conversion back is defined.
    constexpr double kLimit = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(snapped, -kLimit, kLimit));
}

}  // namespace lumipad
