/*
 * Keeps the toggle states and the current tool in step, setting every button from kFirstTool to
 * kLastTool on each call.
 */
#include "app/tools.h"

#include "app/controls.h"

namespace lumipad {

void selectTool(const ToolButtons& tools, std::int64_t id) {
    for (int k = kFirstTool; k <= kLastTool; ++k) tools.ui.setToggleState(k, k == id);
    tools.currentTool = id;
}

void deselectTools(const ToolButtons& tools) {
    for (int k = kFirstTool; k <= kLastTool; ++k) tools.ui.setToggleState(k, false);
    tools.currentTool = 0;
}

}  // namespace lumipad
