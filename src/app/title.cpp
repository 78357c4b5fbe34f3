/*
 * Builds the window title from the version and the given build stamp.
 */
#include "app/title.h"

namespace lumipad {

std::string windowTitle(std::string_view stamp) {
    std::string title = "Lumipad ";
    title += kVersion;
    title += " - made by the Lumipad developers, built ";
    title += stamp;
    return title;
}

}  // namespace lumipad
