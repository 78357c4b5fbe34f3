// The Load and Save buttons: file dialogs, messages, and the canvas and history around a file.
#pragma once

namespace lumipad {

class Lumipad;

void loadPicture(Lumipad& app);
void savePicture(Lumipad& app);

}  // namespace lumipad
