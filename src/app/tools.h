// The six tool buttons and the tool in use.
#pragma once

#include <cstdint>

#include "app/ui.h"

namespace lumipad {

struct ToolButtons {
    Ui& ui;
    std::int64_t& currentTool;
};

// Presses tool button `id` (7 to 12), releases the other five, makes it the current tool.
void selectTool(const ToolButtons& tools, std::int64_t id);
// Releases all tool buttons; with no tool the canvas ignores strokes.
void deselectTools(const ToolButtons& tools);

}  // namespace lumipad
