#include "app/load_save.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "app/canvas_picture.h"
#include "app/file_names.h"
#include "app/images.h"
#include "files/picture_file.h"

namespace lumipad {

namespace {

constexpr int kSaveQuality = 10;

void drawLoadedPicture(const FileContext& files, const CanvasPicture& picture) {
    const Raster* scratch = files.images.get(kScratchImage);
    if (scratch == nullptr || !files.drawing.beginDrawing(Target::canvas())) return;
    files.drawing.fillRect(0, 0, kPictureSize, kPictureSize, files.backgroundColor);
    if (picture.opacity.empty()) {
        files.drawing.blitImage(*scratch, 0, 0);
    } else {
        files.drawing.blendImage(*scratch, picture.opacity, 0, 0);
    }
    files.drawing.endDrawing();
}

FileDialogRequest dialogRequest(const FileContext& files, const char* title) {
    return {title, files.file.fileName, std::string(kFileTypeFilter), files.file.filterIndex};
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
bool copyCanvasToScratch(const FileContext& files) {
    if (!files.images.create(kScratchImage, kPictureSize, kPictureSize)) return false;
    if (!files.drawing.beginDrawing(Target::of(kScratchImage))) return false;
    files.drawing.blitImage(files.drawing.canvasImage(), 0, 0);
    files.drawing.endDrawing();
    return true;
}

// Loads the file named by the remembered name onto the canvas, or says why it cannot.
void loadRememberedFile(const FileContext& files) {
    std::optional<CanvasPicture> picture;
    if (const Decoded decoded = loadImage(files.file.fileName)) {
        // Icons are the one kind of file drawn with their transparency.
        picture = toCanvasPicture(*decoded, decoded->isIcon);
    }
    if (!picture) {
        files.ui.showMessage("Cannot load image: " + files.file.fileName);
        return;
    }
    files.images.adopt(kScratchImage, std::move(picture->colours));
    drawLoadedPicture(files, *picture);
    files.images.free(kScratchImage);

    deselectTools(files.tools);
    formatFromExtension(files.file);
    startNewHistory(files.undo);
}

}  // namespace

void loadPicture(const FileContext& files) {
    applyDefaultFileName(files.file);
    files.file.fileName = files.ui.openFileDialog(dialogRequest(files, "Load Image..."));
    if (files.file.fileName.empty()) return;
    loadRememberedFile(files);
}

void loadPictureFile(const FileContext& files, const std::string& name) {
    if (name.empty()) return;
    // As if the name had been chosen in the Load dialog, which remembers it whether or not it
    // loads.
    applyDefaultFileName(files.file);
    files.file.fileName = name;
    loadRememberedFile(files);
}

void savePicture(const FileContext& files) {
    applyDefaultFileName(files.file);
    std::string& name = files.file.fileName;
    name = files.ui.saveFileDialog(dialogRequest(files, "Save Image..."));
    if (name.empty()) return;
    if (extensionOf(name).empty()) name += ".png";
    if (entryExists(name) && !files.ui.askYesNo("Overwrite this file? " + name)) return;

    if (copyCanvasToScratch(files)) {
        formatFromExtension(files.file);
        if (!saveImage(*files.images.get(kScratchImage), name, files.file.saveFormat,
                       kSaveQuality)) {
            files.ui.showMessage("Cannot save image: " + name);
        }
    }
    files.images.free(kScratchImage);
}

}  // namespace lumipad
