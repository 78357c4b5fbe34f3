// The program: the owner of its state, start-up and the dispatch of control events. It knows
// no toolkit; everything it asks of the window system goes through Ui. Each feature is handed
// only the parts of the state it reads and changes (the contexts below).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/clear_reset.h"
#include "app/events.h"
#include "app/layout.h"
#include "app/load_save.h"
#include "app/paste.h"
#include "app/pen_settings.h"
#include "app/settings.h"
#include "app/strokes.h"
#include "app/tools.h"
#include "app/ui.h"
#include "app/undo.h"
#include "drawing/drawing.h"
#include "drawing/image_store.h"
#include "drawing/raster.h"
#include "files/picture.h"
#include "history/history.h"

namespace lumipad {

namespace test {
struct LumipadAccess;
}

class Lumipad {
  public:
    // The window and its controls exist already; `layout` is what they were built with.
    Lumipad(Ui& ui, const Layout& layout);
    Lumipad(const Lumipad&) = delete;
    Lumipad& operator=(const Lumipad&) = delete;

    // Defaults, the settings shown on the sliders, and the first picture and history state.
    void startUp();

    // Hands one user action to the part of the program that owns it.
    void dispatch(const ControlEvent& event);

    // A file dropped on the window: loaded as if chosen in the Load dialog.
    void loadPictureFile(const std::string& name);

    // The clipboard's picture, as the window read it (see paste.h).
    void pastePicture(const Picture& picture);
    void pastePictureFile(std::span<const std::uint8_t> bytes);
    void refusePaste(PasteRefusal why);

    // What the canvas control shows, one to one from its top-left corner.
    const Raster& canvas() const { return canvas_; }
    // The tool a stroke on the canvas draws with, as its button's number; 0 when none does.
    std::int64_t currentTool() const { return settings_.currentTool; }

  private:
    // Tests arrange states that no single user action reaches (a remembered file name, an
    // image store that fails) and look at what the window does not show.
    friend struct test::LumipadAccess;

    void setupInitialState();

    Ui& ui_;
    Settings settings_;
    Point64 strokeStart_;
    ImageStore images_;
    // As large as the canvas control but never larger than the picture, white at first.
    Raster canvas_;
    Drawing drawing_;
    History history_;

    // Built once: each holds references into the members above, so the object never moves.
    const UndoContext undo_{history_, ui_};
    const ToolButtons tools_{ui_, settings_.currentTool};
    const PenContext pen_{ui_,
                          drawing_,
                          images_,
                          settings_.swatchSize,
                          settings_.penColor,
                          settings_.backgroundColor,
                          settings_.lineWidth,
                          settings_.gridStep};
    const ResetContext reset_{pen_, settings_.currentTool, undo_};
    const StrokeContext strokes_{settings_, strokeStart_, drawing_, images_, undo_};
    const FileContext files_{ui_,    settings_.file, drawing_, images_, settings_.backgroundColor,
                             tools_, undo_};
    const PasteContext paste_{ui_, drawing_, undo_};
};

}  // namespace lumipad
