// The whole-canvas commands Clear and Reset.
#pragma once

#include <cstdint>

#include "app/pen_settings.h"
#include "app/undo.h"
#include "drawing/drawing.h"

namespace lumipad {

// Fills the picture with `background` and starts a new history.
void clearCanvas(Drawing& drawing, Color background, const UndoContext& undo);

// What Reset changes: the colours and their swatches, the tool in use, the picture and the
// history.
struct ResetContext {
    const PenContext& pen;
    std::int64_t& currentTool;
    const UndoContext& undo;
};

// Pen white, background black, the Brush as the tool, then clearCanvas.
void resetSettings(const ResetContext& reset);

}  // namespace lumipad
