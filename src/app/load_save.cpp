#include "app/load_save.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/file_names.h"
#include "app/lumipad.h"
#include "app/undo.h"
#include "files/picture_file.h"

namespace lumipad {

namespace {

constexpr int kSaveQuality = 10;

// What of a decoded picture reaches the canvas: its top-left part of at most 480 × 480 pixels,
// so that a canvas surface larger than the picture (a scaled window) keeps its other pixels.
struct CanvasPicture {
    Raster colours;
    // One opacity per pixel of `colours`, for icons only; empty means "copy the colours".
    std::vector<std::uint8_t> opacity;
};

bool isWellFormed(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    if (picture.channels != 3 && picture.channels != 4) return false;
    const auto expected = static_cast<std::size_t>(picture.width) *
                          static_cast<std::size_t>(picture.height) *
                          static_cast<std::size_t>(picture.channels);
    return picture.pixels.size() == expected;
}

std::optional<CanvasPicture> toCanvasPicture(const Picture& picture) {
    if (!isWellFormed(picture)) return std::nullopt;
    const int width = std::min(picture.width, kPictureSize);
    const int height = std::min(picture.height, kPictureSize);
    const bool blends = picture.isIcon && picture.channels == 4;
    CanvasPicture out{Raster(width, height), {}};
    if (blends) out.opacity.resize(static_cast<std::size_t>(width) * height);
    const auto sourceStride = static_cast<std::size_t>(picture.width) * picture.channels;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = picture.pixels.data() + y * sourceStride;
        std::uint8_t* to = out.colours.row(y);
        for (int x = 0; x < width; ++x, from += picture.channels, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            if (blends) out.opacity[static_cast<std::size_t>(y) * width + x] = from[3];
        }
    }
    return out;
}

void drawLoadedPicture(Lumipad& app, const CanvasPicture& picture) {
    const Raster* scratch = app.images.get(kScratchImage);
    if (scratch == nullptr || !app.drawing.beginDrawing(Target::canvas())) return;
    app.drawing.fillRect(0, 0, kPictureSize, kPictureSize, app.settings.backgroundColor);
    if (picture.opacity.empty()) {
        app.drawing.blitImage(*scratch, 0, 0);
    } else {
        // Icons are the one kind of picture drawn with their transparency.
        app.drawing.blendImage(*scratch, picture.opacity, 0, 0);
    }
    app.drawing.endDrawing();
}

FileDialogRequest dialogRequest(const Lumipad& app, const char* title) {
    return {title, app.settings.fileName, std::string(kFileTypeFilter), app.settings.filterIndex};
}

// Whether a file or folder of that name is there; a dangling link counts, since writing
// through it would create a file elsewhere.
bool entryExists(const std::string& name) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(name, error).type();
    return type != std::filesystem::file_type::not_found &&
           type != std::filesystem::file_type::none;
}

// Copies canvas pixels (0, 0) to (479, 479) into the scratch image; false if it cannot be made.
bool copyCanvasToScratch(Lumipad& app) {
    if (!app.images.create(kScratchImage, kPictureSize, kPictureSize)) return false;
    if (!app.drawing.beginDrawing(Target::of(kScratchImage))) return false;
    app.drawing.blitImage(app.drawing.canvasImage(), 0, 0);
    app.drawing.endDrawing();
    return true;
}

}  // namespace

void loadPicture(Lumipad& app) {
    applyDefaultFileName(app.settings);
    app.settings.fileName = app.ui.openFileDialog(dialogRequest(app, "Load Image..."));
    if (app.settings.fileName.empty()) return;

    std::optional<CanvasPicture> picture;
    if (const Decoded decoded = loadImage(app.settings.fileName)) {
        picture = toCanvasPicture(*decoded);
    }
    if (!picture) {
        app.ui.showMessage("Cannot load image: " + app.settings.fileName);
        return;
    }
    app.images.adopt(kScratchImage, std::move(picture->colours));
    drawLoadedPicture(app, *picture);
    app.images.free(kScratchImage);

    app.deselectTools();
    formatFromExtension(app.settings);
    startNewHistory(app);
}

void savePicture(Lumipad& app) {
    applyDefaultFileName(app.settings);
    std::string& name = app.settings.fileName;
    name = app.ui.saveFileDialog(dialogRequest(app, "Save Image..."));
    if (name.empty()) return;
    if (extensionOf(name).empty()) name += ".png";
    if (entryExists(name) && !app.ui.askYesNo("Overwrite this file? " + name)) return;

    if (copyCanvasToScratch(app)) {
        formatFromExtension(app.settings);
        if (!saveImage(*app.images.get(kScratchImage), name, app.settings.saveFormat,
                       kSaveQuality)) {
            app.ui.showMessage("Cannot save image: " + name);
        }
    }
    app.images.free(kScratchImage);
}

}  // namespace lumipad
