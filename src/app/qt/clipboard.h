// Ctrl+C and Ctrl+V: the picture onto the system clipboard, and an image from it into the
// picture.
#pragma once

#include "drawing/raster.h"

namespace lumipad {

class Lumipad;

// Puts the top-left 480 × 480 of the canvas surface on the clipboard as an image; other
// programs receive it losslessly (as PNG, among others).
void copyPictureToClipboard(const Raster& surface);

// Pastes the clipboard's image; nothing when the clipboard holds none. PNG goes through the
// program's own picture files; any other image form is checked for its size from its header
// before it is read, and only its top-left 480 × 480 pixels are taken.
void pasteFromClipboard(Lumipad& app);

}  // namespace lumipad
