// A private X server (Xvfb) and the real program running on it, for end-to-end tests.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drawing/raster.h"
#include "support/eventually.h"

namespace lumipad::e2e {

// How long a test waits for what it needs (a window, a pixel, an exit) before it gives up: a
// busy machine slows the program down but never stops it, so the limit is generous, and a wait
// ends as soon as its condition holds.
inline constexpr std::chrono::seconds kPatience{60};

using test::eventually;

// Starts Xvfb on a free display, white where no window is; stops it when destroyed.
class XServer {
  public:
    explicit XServer(int width = 1024, int height = 768);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }
    Display* display() const { return display_; }

    // Waits for a mapped top-level window whose title starts with `prefix`, or is exactly
    // `title`; a timeout of 0 looks once.
    std::optional<Window> waitForWindow(const std::string& prefix,
                                        std::chrono::milliseconds timeout) const;
    std::optional<Window> waitForExactTitle(const std::string& title,
                                            std::chrono::milliseconds timeout) const;
    std::string title(Window window) const;
    // The window's inner area in root coordinates.
    bool innerGeometry(Window window, int& x, int& y, int& width, int& height) const;
    // What the screen shows in a rectangle of root coordinates.
    std::optional<Raster> capture(int x, int y, int width, int height) const;
    // The close request a window manager sends when the user presses the close box.
    void requestClose(Window window) const;
    // Runs a program with its arguments on this display and waits for it; true when it exited
    // with status 0. Its standard output goes to the file `output` when one is named.
    bool run(const std::vector<std::string>& argv, const std::string& output = {}) const;
    // Runs xdotool with the given arguments on this display; true when it succeeded.
    bool xdotool(const std::vector<std::string>& args) const;

    // X resources for the programs started afterwards, as xrdb would load them
    // ("Xft.dpi:\t144\n"); they stay while this test's connection is open.
    void setResources(const std::string& resources) const;
    // Waits for a mapped top-level window whose _NET_WM_WINDOW_TYPE lists `type`, such as
    // "_NET_WM_WINDOW_TYPE_TOOLTIP".
    std::optional<Window> waitForWindowType(const std::string& type,
                                            std::chrono::milliseconds timeout) const;
    // A window of the test's own, mapped and given the keyboard focus: with no window manager
    // here, this is how another program becomes the active one.
    std::optional<Window> openFocusedWindow() const;
    Window focusedWindow() const;

  private:
    std::optional<Window> waitFor(const std::function<bool(const std::string&)>& titleMatches,
                                  std::chrono::milliseconds timeout) const;
    std::optional<Window> waitForMapped(const std::function<bool(Window)>& matches,
                                        std::chrono::milliseconds timeout) const;

    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// A child process with its standard output and standard error captured.
class Program {
  public:
    // `path` is looked up in PATH when it has no slash.
    Program(const std::string& path, const std::vector<std::pair<std::string, std::string>>& env,
            const std::vector<std::string>& unset = {}, const std::vector<std::string>& args = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit status, or nullopt if it has not exited in time (or died by a signal).
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    bool signalled() const { return endSignal_ != 0; }
    // The signal that ended the program, 0 if none has.
    int endSignal() const { return endSignal_; }
    // Sends `signal` to the program; true if it was delivered.
    bool sendSignal(int signal) const;
    std::string stderrText() const;
    std::string stdoutText() const;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string outPath_;
    std::string errPath_;
    bool exited_ = false;
    int endSignal_ = 0;
};

}  // namespace lumipad::e2e
