#include "app/load_save.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "app/canvas_picture.h"
#include "app/file_names.h"
#include "app/lumipad.h"
#include "app/undo.h"
#include "files/picture_file.h"

namespace lumipad {

namespace {

constexpr int kSaveQuality = 10;

void drawLoadedPicture(Lumipad& app, const CanvasPicture& picture) {
    const Raster* scratch = app.images.get(kScratchImage);
    if (scratch == nullptr || !app.drawing.beginDrawing(Target::canvas())) return;
    app.drawing.fillRect(0, 0, kPictureSize, kPictureSize, app.settings.backgroundColor);
    if (picture.opacity.empty()) {
        app.drawing.blitImage(*scratch, 0, 0);
    } else {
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

// Loads the file named by the remembered name onto the canvas, or says why it cannot.
void loadRememberedFile(Lumipad& app) {
    std::optional<CanvasPicture> picture;
    if (const Decoded decoded = loadImage(app.settings.fileName)) {
        // Icons are the one kind of file drawn with their transparency.
        picture = toCanvasPicture(*decoded, decoded->isIcon);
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

}  // namespace

void loadPicture(Lumipad& app) {
    applyDefaultFileName(app.settings);
    app.settings.fileName = app.ui.openFileDialog(dialogRequest(app, "Load Image..."));
    if (app.settings.fileName.empty()) return;
    loadRememberedFile(app);
}

void loadPictureFile(Lumipad& app, const std::string& name) {
    if (name.empty()) return;
    // As if the name had been chosen in the Load dialog, which remembers it whether or not it
    // loads.
    applyDefaultFileName(app.settings);
    app.settings.fileName = name;
    loadRememberedFile(app);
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
