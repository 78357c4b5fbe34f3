// The real program running on a private X server, driven as a user would drive it: the places
// of its controls on the screen at the server's DPI, the pointer, the keyboard and its dialogs.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/layout.h"
#include "drawing/raster.h"
#include "e2e/x_session.h"
#include "support/temp_dir.h"

namespace lumipad::e2e {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The first pixel of the 480 × 480 picture where `a` and `b` differ, as text; empty if none.
std::string difference(const Raster& a, const Raster& b);

class Session {
  public:
    // The program keeps its home and settings folders inside `folder`; at a DPI other than 96
    // the server tells it so through Xft.dpi, as a desktop does. `env` adds to its environment.
    explicit Session(const test::TempDir& folder, double dpi = 96, const Environment& env = {});

    // Waits for the main window to show its black picture.
    bool start();

    const XServer& x() const { return x_; }
    Window window() const { return main_; }

    // The 480 × 480 picture, or the whole control, as the screen shows it.
    std::optional<Raster> canvas() const;
    std::optional<Raster> capture(int control) const;

    // A left-button drag through canvas points (control pixels, beyond the picture too).
    bool drag(const std::vector<std::pair<int, int>>& points);
    // Moves the pointer to the centre of a control; clicks it.
    bool pointAt(int control);
    bool click(int control);
    bool clickSave();
    bool clickLoad();
    // Gives the main window the keyboard focus and presses keys in xdotool's words ("ctrl+z").
    bool press(const std::string& keys);

    // Waits for the file dialog, replaces the proposed name with `name` (unless empty) and
    // confirms it; true once the dialog has closed.
    bool confirmDialog(const std::string& title, const std::string& name);
    // Waits for a window titled `title` and closes it with Escape.
    bool dismiss(const std::string& title);
    // Answers the program's Yes/No question with Return, its default button.
    bool answerQuestionWithReturn();
    bool messageShown() const;
    // Focuses a window and, with no window manager to do it, puts the pointer on it.
    bool focus(Window window);

    std::optional<int> close();
    std::string errors() const { return program_.stderrText(); }

  private:
    // xdotool's --sync waits for the pointer to move, which it never does when it is there.
    bool move(int x, int y);
    PixelRect onScreen(int control) const;

    XServer x_;
    bool dpiSet_;
    Layout layout_;
    Program program_;
    Window main_ = 0;
    int left_ = 0, top_ = 0;
};

}  // namespace lumipad::e2e
