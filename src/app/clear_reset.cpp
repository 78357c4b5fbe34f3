/*
 * Clear repaints the full picture in the background colour, then restarts the history even if
 * drawing could not begin. Reset restores white on black and the Brush, repaints both swatches,
 * then clears the canvas with the new background.
 */
#include "app/clear_reset.h"

#include "app/controls.h"

namespace lumipad {

void clearCanvas(Drawing& drawing, Color background, const UndoContext& undo) {
    if (drawing.beginDrawing(Target::canvas())) {
        drawing.fillRect(0, 0, kPictureSize, kPictureSize, background);
        drawing.endDrawing();
    }
    startNewHistory(undo);
}

void resetSettings(const ResetContext& reset) {
    const PenContext& pen = reset.pen;
    pen.penColor = kWhite;
    pen.backgroundColor = kBlack;
    // The Brush becomes the tool without touching the tool buttons' look.
    reset.currentTool = kBrushTool;
    repaintPenSwatch(pen);
    repaintBackgroundSwatch(pen);
    clearCanvas(pen.drawing, pen.backgroundColor, reset.undo);
}

}  // namespace lumipad
