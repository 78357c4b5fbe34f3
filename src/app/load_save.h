// The Load and Save buttons: file dialogs, messages, and the canvas and history around a file.
#pragma once

#include <string>

namespace lumipad {

class Lumipad;

// The Load button: the Load dialog, then loadPictureFile with the chosen name.
void loadPicture(Lumipad& app);
// Loads the named file as if it had been chosen in the Load dialog (a dropped file): recognised
// by its content, placed top-left, no tool pressed, a new history, and the next Save proposing
// that name and format; a message if it cannot be loaded. An empty name does nothing.
void loadPictureFile(Lumipad& app, const std::string& name);
void savePicture(Lumipad& app);

}  // namespace lumipad
