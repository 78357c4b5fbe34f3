// What tests reach inside the program: the state no user action sets in one step (a remembered
// file name, a failing image store, a painted picture) and what the window does not show.
#pragma once

#include "app/lumipad.h"

namespace lumipad::test {

struct Inside {
    Settings& settings;
    Point64& strokeStart;
    ImageStore& images;
    Raster& canvas;
    Drawing& drawing;
    History& history;
    const UndoContext& undo;
    const ToolButtons& tools;
    const PenContext& pen;
};

struct LumipadAccess {
    static Inside of(Lumipad& app) {
        return {app.settings_, app.strokeStart_, app.images_, app.canvas_, app.drawing_,
                app.history_,  app.undo_,        app.tools_,  app.pen_};
    }
};

inline Inside inside(Lumipad& app) { return LumipadAccess::of(app); }
// For looking only, from a const test helper.
inline Inside inside(const Lumipad& app) { return LumipadAccess::of(const_cast<Lumipad&>(app)); }

}  // namespace lumipad::test
