// Ctrl+V: a picture from the clipboard drawn into the top-left corner of the canvas as one
// undoable step. The window reads the clipboard; this is what the program does with it.
#pragma once

#include <cstdint>
#include <span>

#include "app/ui.h"
#include "app/undo.h"
#include "drawing/drawing.h"
#include "files/picture.h"

namespace lumipad {

// What a paste changes: the canvas and the history, and the window for a refusal.
struct PasteContext {
    Ui& ui;
    Drawing& drawing;
    const UndoContext& undo;
};

// Whether a picture of this size may be pasted at all: the limits a picture file must keep.
// Checked from a header, before any of the picture's pixels exist.
bool pasteSizeAllowed(std::int64_t width, std::int64_t height);

// Draws the picture's top-left 480 × 480 pixels, never scaled, at the canvas's top-left corner:
// opaque pixels replace the canvas, transparent ones blend with it. Records one history step;
// the tool stays as it is. A picture whose pixels do not match its size is refused.
void pastePicture(const PasteContext& paste, const Picture& picture);

// The same for the bytes of a picture file (the clipboard's PNG), decoded within the limits of
// pasteSizeAllowed, which are checked before anything is allocated; a picture beyond them, and
// bytes that are no picture, are refused.
void pastePictureFile(const PasteContext& paste, std::span<const std::uint8_t> bytes);

enum class PasteRefusal { TooLarge, Unreadable };
// Tells the user why nothing was pasted; the canvas and history stay as they are.
void refusePaste(Ui& ui, PasteRefusal why);

}  // namespace lumipad
