/*
 * Keeps the pen settings shared through PenContext in step with the window. A colour choice
 * repaints its swatch button, and slider moves are read into the line width and raster step and
 * written to their labels. showSettings pushes the stored values back onto the labels and sliders.
 * The raster slider holds a position that the two mapping functions turn into a step and back.
 */
#include "app/pen_settings.h"

#include <string>

#include "app/controls.h"
#include "app/images.h"

namespace lumipad {

namespace {

void chooseColor(const PenContext& pen, Color& setting) {
    // A cancelled dialog leaves the setting as it was; a chosen colour keeps only its low 24 bits.
    if (const auto chosen = pen.ui.chooseColor(setting)) setting = *chosen & 0xffffff;
}

void repaintSwatch(const PenContext& pen, ImageId image, Color color, int button) {
    // If drawing on the swatch image cannot begin, the button keeps its old image.
    if (!pen.drawing.beginDrawing(Target::of(image))) return;
    pen.drawing.fillRect(0, 0, pen.swatchSize, pen.swatchSize, color);
    pen.drawing.endDrawing();
    pen.ui.setButtonImage(button, *pen.images.get(image));
}

}  // namespace

std::int64_t gridStepForPosition(int position) {
    // Position 14 gives 28 and position 28 gives 56. After that the steps grow unevenly: 60, 64,
    // 80, then 96 for 32 and beyond.
    if (position <= 0) return 1;
    if (position <= 28) return 2 * position;
    switch (position) {
        case 29:
            return 60;
        case 30:
            return 64;
        case 31:
            return 80;
        default:
            return 96;
    }
}

int positionForGridStep(std::int64_t step) {
    // The first match wins. A step that no position yields, such as 3, gives 0, which
    // gridStepForPosition reads back as 1.
    for (int p = kGridSliderMin; p <= kGridSliderMax; ++p) {
        if (gridStepForPosition(p) == step) return p;
    }
    return 0;
}

void choosePenColor(const PenContext& pen) {
    chooseColor(pen, pen.penColor);
    repaintPenSwatch(pen);
}

void chooseBackgroundColor(const PenContext& pen) {
    chooseColor(pen, pen.backgroundColor);
    repaintBackgroundSwatch(pen);
}

void repaintPenSwatch(const PenContext& pen) {
    repaintSwatch(pen, kPenSwatchImage, pen.penColor, kPenSwatch);
}

void repaintBackgroundSwatch(const PenContext& pen) {
    repaintSwatch(pen, kBackgroundSwatchImage, pen.backgroundColor, kBackgroundSwatch);
}

void readSliders(const PenContext& pen) {
    pen.lineWidth = pen.ui.sliderPosition(kWidthSlider);
    pen.ui.setText(kWidthLabel, std::to_string(pen.lineWidth));
    pen.gridStep = gridStepForPosition(pen.ui.sliderPosition(kGridSlider));
    pen.ui.setText(kGridLabel, std::to_string(pen.gridStep));
}

void showSettings(const PenContext& pen) {
    pen.ui.setText(kWidthLabel, std::to_string(pen.lineWidth));
    pen.ui.setSliderPosition(kWidthSlider, static_cast<int>(pen.lineWidth));
    pen.ui.setText(kGridLabel, std::to_string(pen.gridStep));
    pen.ui.setSliderPosition(kGridSlider, positionForGridStep(pen.gridStep));
}

}  // namespace lumipad
