// The real program and its surroundings: the one line it prints when no window system can show
// its window, and that no run leaves a file, a folder or a process behind, however it ends.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QLibraryInfo>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/x_session.h"
#include "support/temp_dir.h"

namespace lumipad::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kTitlePrefix = "Lumipad v" LUMIPAD_VERSION " beta - ";
const std::string kPrefix = "lumipad: cannot open the main window: ";

// A copy of the program whose Qt looks for platform plugins only where a qt.conf beside it
// says: a folder with the X11 plugin and, if asked, the Wayland one. The test so decides
// whether Wayland support is installed, whatever this machine has.
std::string programWithPlatforms(const test::TempDir& folder, bool withWayland) {
    const fs::path platforms = fs::path(folder / "plugins") / "platforms";
    fs::create_directories(platforms);
    const fs::path installed =
        fs::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms";
    std::vector<std::string> plugins = {"libqxcb.so"};
    if (withWayland) plugins.push_back("libqwayland-generic.so");
    for (const std::string& plugin : plugins) {
        if (!fs::exists(installed / plugin))
            throw std::runtime_error((installed / plugin).string() + " is not installed");
        fs::create_symlink(installed / plugin, platforms / plugin);
    }
    fs::create_directory(folder / "bin");
    fs::copy_file(LUMIPAD_BINARY, folder / "bin/lumipad");
    std::ofstream(folder / "bin/qt.conf") << "[Paths]\nPlugins = " << (folder / "plugins") << "\n";
    return folder / "bin/lumipad";
}

TEST(Environment, WithoutADisplayNamesWhatIsMissing) {
    struct Case {
        const char* what;
        bool withWayland;
        std::vector<std::pair<std::string, std::string>> env;
        std::string reason;
    };
    const std::string noX = "no X display reachable (DISPLAY is not set)";
    const std::string noWaylandSupport = "no Wayland support installed (qt6-wayland)";
    const Case cases[] = {
        {"nothing at all", false, {}, noWaylandSupport + " and " + noX},
        {"no Wayland support, an unreachable X display",
         false,
         {{"DISPLAY", ":4093"}},
         noWaylandSupport + " and no X display reachable (DISPLAY is :4093)"},
        {"Wayland asked for but not installed",
         false,
         {{"QT_QPA_PLATFORM", "wayland"}},
         noWaylandSupport},
        {"Wayland installed, outside a Wayland session", true, {}, noX},
        {"Wayland installed, its display gone",
         true,
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "lumipad-test-gone"}},
         "no Wayland display reachable (WAYLAND_DISPLAY is lumipad-test-gone) and " + noX},
        {"X asked for, unreachable",
         false,
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4093"}},
         "no X display reachable (DISPLAY is :4093)"},
    };
    for (const Case& c : cases) {
        test::TempDir folder;
        fs::create_directory(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        std::vector<std::pair<std::string, std::string>> env = c.env;
        env.emplace_back("TMPDIR", folder.path());
        env.emplace_back("XDG_RUNTIME_DIR", folder / "run");
        Program program(programWithPlatforms(folder, c.withWayland), env,
                        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                         "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH"});
        const std::optional<int> status = program.waitExit(kPatience);
        ASSERT_TRUE(status.has_value())
            << c.what << ": no plain exit, signal " << program.endSignal();
        EXPECT_EQ(*status, 1) << c.what;
        EXPECT_EQ(program.stderrText(), kPrefix + c.reason + "\n") << c.what;
    }
}

// A user's session as the program sees it: the X server, and private folders for temporary
// files, the home, the settings, the caches and the run-time files, all empty at the start.
class Session {
  public:
    static constexpr const char* kPlaces[] = {"tmp", "home", "config", "cache", "run"};
    // Every process the program starts inherits this variable, so one that outlives the run
    // can be found by it.
    static constexpr const char* kMarker = "LUMIPAD_TEST_SESSION";

    // Without a run-time folder, as under sudo or cron, Qt makes a stand-in of its own in the
    // temporary folder; `qtsFolderThere` makes it beforehand, as another program would have.
    Session(const XServer& x, bool runtimeDir, bool qtsFolderThere) : x_(x) {
        for (const char* place : kPlaces) fs::create_directory(folder_ / place);
        fs::permissions(folder_ / "run", fs::perms::owner_all);
        std::vector<std::pair<std::string, std::string>> env = {
            {"DISPLAY", x.name()},
            {"TMPDIR", folder_ / "tmp"},
            {"HOME", folder_ / "home"},
            {"XDG_CONFIG_HOME", folder_ / "config"},
            {"XDG_CACHE_HOME", folder_ / "cache"},
            {kMarker, folder_.path()}};
        // No session bus: where dbus-x11 is installed, libdbus would start one of its own.
        std::vector<std::string> unset = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                                          "DBUS_SESSION_BUS_ADDRESS"};
        if (runtimeDir) {
            env.emplace_back("XDG_RUNTIME_DIR", folder_ / "run");
        } else {
            unset.emplace_back("XDG_RUNTIME_DIR");
        }
        if (qtsFolderThere) {
            fs::create_directory(qtsFolder());
            fs::permissions(qtsFolder(), fs::perms::owner_all);
        }
        program_.emplace(LUMIPAD_BINARY, env, unset);
    }

    Program& program() { return *program_; }

    bool start() {
        const std::optional<Window> window = x_.waitForWindow(kTitlePrefix, kPatience);
        if (!window) return false;
        main_ = *window;
        int width = 0, height = 0;
        return x_.innerGeometry(main_, left_, top_, width, height);
    }

    // Opens a dialog with the button at (x, y) of the window and cancels it with Escape.
    bool openAndCancel(int x, int y, const std::string& title) {
        if (!x_.xdotool(
                {"mousemove", "--sync", std::to_string(left_ + x), std::to_string(top_ + y)}) ||
            !x_.xdotool({"click", "1"}))
            return false;
        const std::optional<Window> dialog = x_.waitForWindow(title, kPatience);
        return dialog && x_.xdotool({"windowfocus", "--sync", std::to_string(*dialog)}) &&
               x_.xdotool({"key", "Escape"}) &&
               eventually([&] { return !x_.waitForWindow(title, 0ms); }, kPatience);
    }

    void requestClose() const { x_.requestClose(main_); }

    // Every file and folder the run has left in the private folders; Qt's stand-in run-time
    // folder is no leftover when it was there before the run.
    std::vector<std::string> leftovers(bool qtsFolderThere) const {
        std::vector<std::string> found;
        for (const char* place : kPlaces) {
            for (const auto& entry : fs::recursive_directory_iterator(folder_ / place)) {
                if (!(qtsFolderThere && entry.path() == qtsFolder())) found.push_back(entry.path());
            }
        }
        return found;
    }

    // The processes still running that were started from this session's program: their ids
    // and names.
    std::vector<std::pair<pid_t, std::string>> survivors() const {
        const std::string marker = std::string(kMarker) + "=" + folder_.path();
        std::vector<std::pair<pid_t, std::string>> found;
        std::error_code error;
        for (const auto& process : fs::directory_iterator("/proc", error)) {
            std::ifstream environment(process.path() / "environ", std::ios::binary);
            std::string variable;
            while (std::getline(environment, variable, '\0')) {
                if (variable != marker) continue;
                std::string name;
                std::getline(std::ifstream(process.path() / "comm"), name);
                found.emplace_back(std::stoi(process.path().filename()), name);
                break;
            }
        }
        return found;
    }

    // "runtime-" and the user's name, in the temporary folder.
    fs::path qtsFolder() const {
        const passwd* user = getpwuid(geteuid());
        return fs::path(folder_ / "tmp") / ("runtime-" + std::string(user ? user->pw_name : ""));
    }

  private:
    const XServer& x_;
    test::TempDir folder_;
    std::optional<Program> program_;
    Window main_ = 0;
    int left_ = 0, top_ = 0;
};

TEST(Environment, LeavesNothingBehindHoweverItEnds) {
    XServer x;
    ASSERT_TRUE(x.ok());
    struct Case {
        const char* what;
        int signal;  // 0: the window is closed
        bool runtimeDir = true;
        bool qtsFolderThere = false;
    };
    const Case cases[] = {
        {"window closed", 0},
        {"SIGTERM", SIGTERM},
        {"SIGINT", SIGINT},
        {"SIGHUP", SIGHUP},
        {"window closed, no XDG_RUNTIME_DIR", 0, false},
        {"SIGTERM, no XDG_RUNTIME_DIR", SIGTERM, false},
        {"SIGINT, no XDG_RUNTIME_DIR", SIGINT, false},
        {"SIGHUP, no XDG_RUNTIME_DIR", SIGHUP, false},
        {"SIGTERM, no XDG_RUNTIME_DIR, Qt's stand-in there before", SIGTERM, false, true},
    };
    for (const Case& c : cases) {
        Session s(x, c.runtimeDir, c.qtsFolderThere);
        ASSERT_TRUE(s.start()) << c.what << ": " << s.program().stderrText();
        // Both dialogs would keep what they remember in Qt's settings.
        ASSERT_TRUE(s.openAndCancel(490 + 21, 4 + 21, "Select Color")) << c.what;
        ASSERT_TRUE(s.openAndCancel(490 + 55, 424 + 13, "Save Image...")) << c.what;

        if (c.signal == 0) {
            s.requestClose();
        } else {
            ASSERT_TRUE(s.program().sendSignal(c.signal)) << c.what;
        }
        const std::optional<int> status = s.program().waitExit(kPatience);
        if (c.signal == 0) {
            ASSERT_TRUE(status.has_value()) << c.what << ": signal " << s.program().endSignal();
            EXPECT_EQ(*status, 0) << c.what << ": " << s.program().stderrText();
        } else {
            // Ended at once by the signal itself, as a parent such as a shell expects.
            EXPECT_FALSE(status.has_value()) << c.what << ": exited with " << *status;
            EXPECT_EQ(s.program().endSignal(), c.signal) << c.what;
        }
        for (const std::string& path : s.leftovers(c.qtsFolderThere))
            ADD_FAILURE() << c.what << " left " << path;
        for (const auto& [pid, name] : s.survivors()) {
            ADD_FAILURE() << c.what << " left " << name << " (" << pid << ") running";
            ::kill(pid, SIGKILL);
        }
        if (c.qtsFolderThere) {
            EXPECT_TRUE(fs::is_directory(s.qtsFolder())) << c.what << ": removed a folder it found";
        }
    }
}

}  // namespace
}  // namespace lumipad::e2e
