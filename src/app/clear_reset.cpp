#include "app/clear_reset.h"

#include "app/controls.h"
#include "app/lumipad.h"
#include "app/pen_settings.h"
#include "app/undo.h"

namespace lumipad {

void clearCanvas(Lumipad& app) {
    if (app.drawing.beginDrawing(Target::canvas())) {
        app.drawing.fillRect(0, 0, kPictureSize, kPictureSize, app.settings.backgroundColor);
        app.drawing.endDrawing();
    }
    startNewHistory(app);
}

void resetSettings(Lumipad& app) {
    app.settings.penColor = kWhite;
    app.settings.backgroundColor = kBlack;
    // The Brush becomes the tool without touching the tool buttons' look.
    app.settings.currentTool = kBrushTool;
    repaintPenSwatch(app);
    repaintBackgroundSwatch(app);
    clearCanvas(app);
}

}  // namespace lumipad
