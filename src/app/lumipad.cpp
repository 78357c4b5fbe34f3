#include "app/lumipad.h"

#include <algorithm>

#include "app/controls.h"
#include "app/file_names.h"
#include "app/images.h"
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
    : ui_(ui),
      canvas_(whiteSurface(layout.controls[kCanvas])),
      drawing_(images_, canvas_, [&ui](const Rect& changed) { ui.showCanvas(changed); }),
      history_(images_, drawing_) {
    settings_.swatchSize = layout.swatchSize;
}

void Lumipad::startUp() {
    settings_.gridStep = 1;
    settings_.lineWidth = 4;
    showSettings(pen_);
    setupInitialState();
}

void Lumipad::setupInitialState() {
    useDefaultFileName(settings_.file);

    // Created black, the background colour at start, and not filled here: resetSettings paints
    // both swatches and clears the canvas right after, and every press refreshes the stroke
    // snapshot. A fill would touch the snapshot's memory long before a stroke needs it.
    const auto swatch = static_cast<int>(settings_.swatchSize);
    images_.create(kPenSwatchImage, swatch, swatch);
    images_.create(kBackgroundSwatchImage, swatch, swatch);
    images_.create(kStrokeSnapshot, kPictureSize, kPictureSize);
    resetSettings(reset_);
}

void Lumipad::dispatch(const ControlEvent& event) {
    switch (event.control) {
        case kCanvas:
            handleCanvasEvent(strokes_, event.canvas);
            break;
        case kPenSwatch:
            choosePenColor(pen_);
            break;
        case kBackgroundSwatch:
            chooseBackgroundColor(pen_);
            break;
        case kWidthSlider:
        case kGridSlider:
            readSliders(pen_);
            break;
        case kBrushTool:
        case kLineTool:
        case kBoxTool:
        case kFrameTool:
        case kEllipseTool:
        case kFillTool:
            selectTool(tools_, event.control);
            break;
        case kClearButton:
            clearCanvas(drawing_, settings_.backgroundColor, undo_);
            break;
        case kResetButton:
            resetSettings(reset_);
            break;
        case kUndoButton:
            runHistoryCommand(undo_, HistoryCommand::Undo);
            break;
        case kRedoButton:
            runHistoryCommand(undo_, HistoryCommand::Redo);
            break;
        case kLoadButton:
            loadPicture(files_);
            break;
        case kSaveButton:
            savePicture(files_);
            break;
        default:  // the labels and the undo counter do nothing
            break;
    }
}

void Lumipad::loadPictureFile(const std::string& name) { lumipad::loadPictureFile(files_, name); }

void Lumipad::pastePicture(const Picture& picture) { lumipad::pastePicture(paste_, picture); }

void Lumipad::pastePictureFile(std::span<const std::uint8_t> bytes) {
    lumipad::pastePictureFile(paste_, bytes);
}

void Lumipad::refusePaste(PasteRefusal why) { lumipad::refusePaste(ui_, why); }

}  // namespace lumipad
