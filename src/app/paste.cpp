#include "app/paste.h"

#include <optional>

#include "app/canvas_picture.h"
#include "app/lumipad.h"
#include "app/undo.h"
#include "files/codecs.h"
#include "files/picture_file.h"

namespace lumipad {

bool pasteSizeAllowed(std::int64_t width, std::int64_t height) {
    return withinLimits(width, height, DecodeLimits{});
}

void pastePicture(Lumipad& app, const Picture& picture) {
    const std::optional<CanvasPicture> part = toCanvasPicture(picture, true);
    if (!part) {
        refusePaste(app, PasteRefusal::Unreadable);
        return;
    }
    if (!app.drawing.beginDrawing(Target::canvas())) return;
    if (part->opacity.empty()) {
        app.drawing.blitImage(part->colours, 0, 0);
    } else {
        app.drawing.blendImage(part->colours, part->opacity, 0, 0);
    }
    app.drawing.endDrawing();
    runHistoryCommand(app, HistoryCommand::Save);
}

void pastePictureFile(Lumipad& app, std::span<const std::uint8_t> bytes) {
    const Decoded picture = decodeImage(bytes, DecodeLimits{});
    if (picture) {
        pastePicture(app, *picture);
        return;
    }
    const DecodeError why = picture.error().value_or(DecodeError::LibraryError);
    const bool tooLarge = why == DecodeError::TooLarge || why == DecodeError::OutOfMemory;
    refusePaste(app, tooLarge ? PasteRefusal::TooLarge : PasteRefusal::Unreadable);
}

void refusePaste(Lumipad& app, PasteRefusal why) {
    switch (why) {
        case PasteRefusal::TooLarge:
            app.ui.showMessage("Cannot paste image: the picture on the clipboard is too large.");
            break;
        case PasteRefusal::Unreadable:
            app.ui.showMessage("Cannot paste image: the picture on the clipboard cannot be read.");
            break;
    }
}

}  // namespace lumipad
