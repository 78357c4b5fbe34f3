/*
 * Turns clipboard picture bytes or a decoded picture into pixels drawn at the canvas origin plus
 * one saved history step, or into a message to the user. pastePictureFile decodes and passes
 * success on to pastePicture; each failure ends in refusePaste.
 */
#include "app/paste.h"

#include <optional>

#include "app/canvas_picture.h"
#include "files/picture_file.h"

namespace lumipad {

bool pasteSizeAllowed(std::int64_t width, std::int64_t height) {
    return pictureSizeAllowed(width, height);
}

void pastePicture(const PasteContext& paste, const Picture& picture) {
    const std::optional<CanvasPicture> part = toCanvasPicture(picture, true);
    if (!part) {
        refusePaste(paste.ui, PasteRefusal::Unreadable);
        return;
    }
    // If drawing cannot begin, nothing is drawn, no history step is saved and no message is shown.
    if (!paste.drawing.beginDrawing(Target::canvas())) return;
    // An empty opacity plane takes the plain copy; otherwise the colours are blended through the
    // opacity values.
    if (part->opacity.empty()) {
        paste.drawing.blitImage(part->colours, 0, 0);
    } else {
        paste.drawing.blendImage(part->colours, part->opacity, 0, 0);
    }
    paste.drawing.endDrawing();
    runHistoryCommand(paste.undo, HistoryCommand::Save);
}

void pastePictureFile(const PasteContext& paste, std::span<const std::uint8_t> bytes) {
    const Decoded picture = decodeImage(bytes, DecodeLimits{});
    if (picture) {
        pastePicture(paste, *picture);
        return;
    }
    // A failure that carries no error code is treated as a library error, so it is reported as
    // unreadable.
    const DecodeError why = picture.error().value_or(DecodeError::LibraryError);
    // Running out of memory while decoding counts as too large, not unreadable.
    const bool tooLarge = why == DecodeError::TooLarge || why == DecodeError::OutOfMemory;
    refusePaste(paste.ui, tooLarge ? PasteRefusal::TooLarge : PasteRefusal::Unreadable);
}

void refusePaste(Ui& ui, PasteRefusal why) {
    switch (why) {
        case PasteRefusal::TooLarge:
            ui.showMessage("Cannot paste image: the picture on the clipboard is too large.");
            break;
        case PasteRefusal::Unreadable:
            ui.showMessage("Cannot paste image: the picture on the clipboard cannot be read.");
            break;
    }
}

}  // namespace lumipad
