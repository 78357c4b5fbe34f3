// Canvas strokes: left-button press, moves and release turned into the current tool's drawing.
#pragma once

#include <cstdint>

#include "app/events.h"
#include "app/settings.h"
#include "app/undo.h"
#include "drawing/drawing.h"

namespace lumipad {

// What a stroke reads and changes.
struct StrokeContext {
    const Settings& settings;  // the pen colour, line width, raster and tool
    Point64& strokeStart;      // snapped point of the last left-button press
    Drawing& drawing;          // the canvas, and the stroke snapshot taken at the press
    const ImageStore& images;  // the snapshot, put back before each shape
    const UndoContext& undo;   // a finished stroke is one step
};

void handleCanvasEvent(const StrokeContext& stroke, const CanvasEvent& event);
void applyTool(const StrokeContext& stroke, std::int64_t x, std::int64_t y,
               const CanvasEvent& event);
// The raster point for coordinate v with raster step g.
std::int64_t snapToGrid(std::int64_t v, std::int64_t g);

}  // namespace lumipad
