// Pen and background colours, line width and raster.
#pragma once

#include <cstdint>

#include "app/ui.h"
#include "drawing/drawing.h"

namespace lumipad {

// What the swatches and sliders show and change.
struct PenContext {
    Ui& ui;
    Drawing& drawing;          // paints the swatch images
    const ImageStore& images;  // hands them to the swatch buttons
    const std::int64_t& swatchSize;
    Color& penColor;
    Color& backgroundColor;
    std::int64_t& lineWidth;
    std::int64_t& gridStep;
};

void choosePenColor(const PenContext& pen);
void chooseBackgroundColor(const PenContext& pen);
void repaintPenSwatch(const PenContext& pen);
void repaintBackgroundSwatch(const PenContext& pen);
void readSliders(const PenContext& pen);
void showSettings(const PenContext& pen);

// Raster slider position 0..32 to the raster step, and back (0 for a step that has none).
std::int64_t gridStepForPosition(int position);
int positionForGridStep(std::int64_t step);

}  // namespace lumipad
