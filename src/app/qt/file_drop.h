// Dropping a picture file on the window: only one local file is taken.
#pragma once

#include <optional>
#include <string>

class QMimeData;

namespace lumipad {

// The file's name as the file dialogs hand it back, when the drag carries exactly one address
// and it names a file on this machine; nullopt for several files, a web address, or no address.
std::optional<std::string> droppedFileName(const QMimeData* data);

}  // namespace lumipad
