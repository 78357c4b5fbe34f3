// The Load and Save buttons: file dialogs, messages, and the canvas and history around a file.
#pragma once

#include <string>

#include "app/settings.h"
#include "app/tools.h"
#include "app/ui.h"
#include "app/undo.h"
#include "drawing/drawing.h"

namespace lumipad {

// What a load or a save reads and changes.
struct FileContext {
    Ui& ui;
    FileChoice& file;
    Drawing& drawing;              // the canvas, and the scratch image
    ImageStore& images;            // the scratch image, made and freed within one load or save
    const Color& backgroundColor;  // under a loaded picture
    const ToolButtons& tools;      // a load leaves no tool selected
    const UndoContext& undo;       // and starts a new history
};

// The Load button: the Load dialog, then loadPictureFile with the chosen name.
void loadPicture(const FileContext& files);
// Loads the named file as if it had been chosen in the Load dialog (a dropped file): recognised
// by its content, placed top-left, no tool pressed, a new history, and the next Save proposing
// that name and format; a message if it cannot be loaded. An empty name does nothing.
void loadPictureFile(const FileContext& files, const std::string& name);
void savePicture(const FileContext& files);

}  // namespace lumipad
