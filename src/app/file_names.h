// The remembered picture file name, and the save format and dialog filter entry it stands for.
#pragma once

#include <string>
#include <string_view>

#include "app/settings.h"

namespace lumipad {

inline constexpr std::string_view kDefaultFileName = "Lumipad.png";
inline constexpr std::string_view kFileTypeFilter =
    "PNG Images|*.png|JPG Images|*.jpg; *.jpeg|BMP Images|*.bmp|All Files|*.*";

// "Lumipad.png", PNG, the PNG filter entry.
void useDefaultFileName(FileChoice& file);
// useDefaultFileName when no name is remembered (at first, and after a cancelled dialog).
void applyDefaultFileName(FileChoice& file);
// The save format and filter entry that the remembered name's extension stands for.
void formatFromExtension(FileChoice& file);
// The text after the dot that starts the name's extension, or the empty text.
std::string extensionOf(std::string_view name);

}  // namespace lumipad
