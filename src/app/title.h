// The main window's title.
#pragma once

#include <string>
#include <string_view>

namespace lumipad {

// The version as the user sees it, in the title and the F1 box: the CMake project's version.
inline constexpr std::string_view kVersion = "v" LUMIPAD_VERSION " beta";

// "MM/DD/YYYY HH:MM": when this program was built.
const char* buildStamp();

// "Lumipad v" LUMIPAD_VERSION " beta - " and the maker's notice holding the build date and time.
std::string windowTitle(std::string_view stamp);

}  // namespace lumipad
