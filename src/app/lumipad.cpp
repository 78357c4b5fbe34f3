#include "app/lumipad.h"

#include <algorithm>

#include "app/clear_reset.h"
#include "app/controls.h"
#include "app/file_names.h"
#include "app/load_save.h"
#include "app/pen_settings.h"
#include "app/strokes.h"
#include "app/undo.h"
#include "drawing/raster_ops.h"

namespace lumipad {

namespace {

// The canvas control can be larger than the picture (a scaled window); the surface never is, so
// no drawing can reach pixels that Undo, Clear, Load and Save never touch.
Raster whiteSurface(const PixelRect& control) {
    Raster surface(std::min(control.width, kPictureSize), std::min(control.height, kPictureSize));
    fillRect(surface, 0, 0, surface.width(), surface.height(), kWhite);
    return surface;
}

}  // namespace

Lumipad::Lumipad(Ui& ui, const Layout& layout)
    : ui(ui),
      canvas(whiteSurface(layout.controls[kCanvas])),
      drawing(images, canvas, [&ui](const Rect& changed) { ui.showCanvas(changed); }),
      history(images, drawing) {
    settings.swatchSize = layout.swatchSize;
}

void Lumipad::startUp() {
    settings.gridStep = 1;
    settings.lineWidth = 4;
    showSettings(*this);
    setupInitialState();
}

void Lumipad::setupInitialState() {
    useDefaultFileName(settings);

    // Created black, the background colour at start, and not filled here: resetSettings paints
    // both swatches and clears the canvas right after, and every press refreshes the stroke
    // snapshot. A fill would touch the snapshot's memory long before a stroke needs it.
    const auto swatch = static_cast<int>(settings.swatchSize);
    images.create(kPenSwatchImage, swatch, swatch);
    images.create(kBackgroundSwatchImage, swatch, swatch);
    images.create(kStrokeSnapshot, kPictureSize, kPictureSize);
    resetSettings(*this);
}

void Lumipad::dispatch(const ControlEvent& event) {
    switch (event.control) {
        case kCanvas:
            handleCanvasEvent(*this, event.canvas);
            break;
        case kPenSwatch:
            choosePenColor(*this);
            break;
        case kBackgroundSwatch:
            chooseBackgroundColor(*this);
            break;
        case kWidthSlider:
        case kGridSlider:
            readSliders(*this);
            break;
        case kBrushTool:
        case kLineTool:
        case kBoxTool:
        case kFrameTool:
        case kEllipseTool:
        case kFillTool:
            selectTool(event.control);
            break;
        case kClearButton:
            clearCanvas(*this);
            break;
        case kResetButton:
            resetSettings(*this);
            break;
        case kUndoButton:
            runHistoryCommand(*this, HistoryCommand::Undo);
            break;
        case kRedoButton:
            runHistoryCommand(*this, HistoryCommand::Redo);
            break;
        case kLoadButton:
            loadPicture(*this);
            break;
        case kSaveButton:
            savePicture(*this);
            break;
        default:  // the labels and the undo counter do nothing
            break;
    }
}

void Lumipad::selectTool(std::int64_t id) {
    for (int k = kFirstTool; k <= kLastTool; ++k) ui.setToggleState(k, k == id);
    settings.currentTool = id;
}

void Lumipad::deselectTools() {
    for (int k = kFirstTool; k <= kLastTool; ++k) ui.setToggleState(k, false);
    settings.currentTool = 0;
}

}  // namespace lumipad
