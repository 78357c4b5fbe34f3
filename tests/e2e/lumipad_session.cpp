/*
 * Drives the program under test on an X server. The constructor applies the DPI, computes where
 * each control should sit at that DPI, and launches the binary with its home, config and cache
 * folders inside a temporary folder. start() must succeed before the rest is used: it finds the
 * main window by title prefix and records its inner origin, which every later screen position adds
 * to the layout's offsets. Input goes through xdotool, and the dialog helpers wait for a window by
 * title, act on it, then wait for it to disappear.
 */
#include "e2e/lumipad_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/controls.h"

namespace lumipad::e2e {

namespace {

using namespace std::chrono_literals;

const std::string kTitlePrefix = "Lumipad v" LUMIPAD_VERSION " beta - ";

bool setDpi(const XServer& x, double dpi) {
    if (!x.ok()) return false;
    if (dpi != 96) x.setResources("Xft.dpi:\t" + std::to_string(static_cast<int>(dpi)) + "\n");
    return true;
}

// The caller's extra entries go after the four defaults, and nothing removes duplicates.
Environment programEnvironment(const XServer& x, const test::TempDir& folder,
                               const Environment& extra) {
    for (const char* place : {"home", "config", "cache"}) {
        std::filesystem::create_directories(folder / place);
    }
    Environment env = {{"DISPLAY", x.name()},
                       {"HOME", folder / "home"},
                       {"XDG_CONFIG_HOME", folder / "config"},
                       {"XDG_CACHE_HOME", folder / "cache"}};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}  // namespace

// Compares only the picture-sized square and reports the first differing pixel in row order, such
// as "(3, 7): 1a2b3c vs 000000". An empty string means the squares match.
std::string difference(const Raster& a, const Raster& b) {
    for (int y = 0; y < kPictureSize; ++y) {
        for (int x = 0; x < kPictureSize; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                char text[80];
                std::snprintf(text, sizeof text, "(%d, %d): %06x vs %06x", x, y, a.pixel(x, y),
                              b.pixel(x, y));
                return text;
            }
        }
    }
    return {};
}

// The initializers call x_, both to set the DPI and to name the display passed to the program.
Session::Session(const test::TempDir& folder, double dpi, const Environment& env)
    : dpiSet_(setDpi(x_, dpi)),
      layout_(computeLayout({dpi, dpi})),
      program_(LUMIPAD_BINARY, programEnvironment(x_, folder, env), {"QT_QPA_PLATFORM"}) {}

bool Session::start() {
    if (!dpiSet_) return false;
    const std::optional<Window> window = x_.waitForWindow(kTitlePrefix, kPatience);
    if (!window) return false;
    main_ = *window;
    int width = 0, height = 0;
    if (!x_.innerGeometry(main_, left_, top_, width, height)) return false;
    // Mapped is not yet painted: wait for the black picture, then for the rest of the window to
    // settle. The canvas paints itself as soon as the program starts, and on a busy machine
    // the controls can still be unpainted at that moment.
    if (!eventually([&] { return canvas() && canvas()->pixel(240, 240) == kBlack; }, kPatience)) {
        return false;
    }
    std::optional<Raster> before;
    // The first call has no earlier capture and so returns false. Success needs two successive
    // captures of the whole window that match byte for byte.
    return eventually(
        [&] {
            std::optional<Raster> now = x_.capture(left_, top_, width, height);
            const bool settled =
                now && before && now->byteSize() == before->byteSize() &&
                std::equal(now->data(), now->data() + now->byteSize(), before->data());
            before = std::move(now);
            return settled;
        },
        kPatience);
}

PixelRect Session::onScreen(int control) const {
    PixelRect r = layout_.controls[static_cast<std::size_t>(control)];
    r.x += left_;
    r.y += top_;
    return r;
}

// Takes the picture-sized square at the canvas origin, not the control's full rectangle as
// capture() does.
std::optional<Raster> Session::canvas() const {
    const PixelRect r = onScreen(kCanvas);
    return x_.capture(r.x, r.y, kPictureSize, kPictureSize);
}

std::optional<Raster> Session::capture(int control) const {
    const PixelRect r = onScreen(control);
    return x_.capture(r.x, r.y, r.width, r.height);
}

// points must not be empty, because the press happens at points[0]. The walk then starts again at
// that same point, which move() skips as already reached. Mouseup is sent even after a failure, so
// the button is not left held.
bool Session::drag(const std::vector<std::pair<int, int>>& points) {
    const PixelRect c = onScreen(kCanvas);
    bool ok = move(c.x + points[0].first, c.y + points[0].second) && x_.xdotool({"mousedown", "1"});
    for (const auto& [px, py] : points) ok = ok && move(c.x + px, c.y + py);
    return x_.xdotool({"mouseup", "1"}) && ok;
}

bool Session::pointAt(int control) {
    const PixelRect r = onScreen(control);
    return move(r.x + r.width / 2, r.y + r.height / 2);
}

bool Session::click(int control) { return pointAt(control) && x_.xdotool({"click", "1"}); }
bool Session::clickSave() { return click(kSaveButton); }
bool Session::clickLoad() { return click(kLoadButton); }

// Focus is given to the main window, waiting for it, so the keys do not go to whichever window
// last had focus.
bool Session::press(const std::string& keys) {
    return x_.xdotool({"windowfocus", "--sync", std::to_string(main_)}) &&
           x_.xdotool({"key", keys});
}

bool Session::confirmDialog(const std::string& title, const std::string& name) {
    const std::optional<Window> dialog = x_.waitForWindow(title, kPatience);
    if (!dialog || !focus(*dialog)) return false;
    if (!name.empty()) {
        if (!x_.xdotool({"key", "ctrl+a"})) return false;
        if (!x_.xdotool({"type", "--delay", "5", name})) return false;
    }
    // Return first closes the completion list when the typed name matches a file, then
    // confirms the dialog.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!x_.xdotool({"key", "Return"})) return false;
        if (eventually([&] { return !x_.waitForExactTitle(title, 0ms); }, 2s)) return true;
    }
    return eventually([&] { return !x_.waitForExactTitle(title, 0ms); }, kPatience);
}

bool Session::dismiss(const std::string& title) {
    const std::optional<Window> window = x_.waitForExactTitle(title, kPatience);
    return window && focus(*window) && x_.xdotool({"key", "Escape"}) &&
           eventually([&] { return !x_.waitForExactTitle(title, 0ms); }, kPatience);
}

bool Session::answerQuestionWithReturn() {
    const std::optional<Window> box = x_.waitForExactTitle("Lumipad", kPatience);
    return box && focus(*box) && x_.xdotool({"key", "Return"}) &&
           eventually([&] { return !x_.waitForExactTitle("Lumipad", 0ms); }, kPatience);
}

bool Session::messageShown() const { return x_.waitForExactTitle("Lumipad", 0ms).has_value(); }

std::optional<int> Session::close() {
    x_.requestClose(main_);
    return program_.waitExit(kPatience);
}

// Reads the pointer's root position first and returns at once when it is already at the target,
// without calling xdotool.
bool Session::move(int x, int y) {
    Window root = 0, child = 0;
    int rootX = -1, rootY = -1, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(x_.display(), DefaultRootWindow(x_.display()), &root, &child, &rootX, &rootY,
                  &winX, &winY, &mask);
    if (rootX == x && rootY == y) return true;
    return x_.xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

// The pointer is moved to the window's centre before focusing, as well as giving focus by window
// id.
bool Session::focus(Window window) {
    int x = 0, y = 0, width = 0, height = 0;
    return x_.innerGeometry(window, x, y, width, height) && move(x + width / 2, y + height / 2) &&
           x_.xdotool({"windowfocus", std::to_string(window)});
}

}  // namespace lumipad::e2e
