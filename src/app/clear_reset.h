// The whole-canvas commands Clear and Reset.
#pragma once

namespace lumipad {

class Lumipad;

// Fills the picture with the background colour and starts a new history.
void clearCanvas(Lumipad& app);
// Pen white, background black, the Brush as the tool, then clearCanvas.
void resetSettings(Lumipad& app);

}  // namespace lumipad
