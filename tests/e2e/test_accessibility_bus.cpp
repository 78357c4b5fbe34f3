// The window as a screen reader reads it: the real program on a private X server and a private
// accessibility bus (AT-SPI), its tree read over the bus by atspi_tree.py, at start and as the
// user works: the raster slider reads its step, the undo counter its number, and the canvas
// the tool that draws.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "e2e/lumipad_session.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

namespace lumipad::e2e {
namespace {

using namespace std::chrono_literals;

// The bus daemons start processes of their own (the accessibility bus, its registry) that
// outlive their parents. While this lives, such orphans become this process's children, and
// it ends them all when it goes.
class Adopter {
  public:
    Adopter() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Adopter() {
        for (int round = 0; round < 100; ++round) {
            const std::vector<pid_t> children = childrenOfThisProcess();
            if (children.empty()) break;
            for (const pid_t child : children) kill(child, SIGKILL);
            for (const pid_t child : children) waitpid(child, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    Adopter(const Adopter&) = delete;
    Adopter& operator=(const Adopter&) = delete;

  private:
    static std::vector<pid_t> childrenOfThisProcess() {
        std::vector<pid_t> children;
        DIR* proc = opendir("/proc");
        if (proc == nullptr) return children;
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 1));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == getpid()) children.push_back(pid);
        }
        closedir(proc);
        return children;
    }
};

struct Node {
    int depth;
    std::string role, name, description, value, labelledBy, text, actions, keys;
};

std::vector<Node> parseTree(const std::string& text) {
    std::vector<Node> nodes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        if (fields.size() != 9) continue;
        nodes.push_back({std::stoi(fields[0]), fields[1], fields[2], fields[3], fields[4],
                         fields[5], fields[6], fields[7], fields[8]});
    }
    return nodes;
}

// The first object of that name; an empty one if there is none.
Node named(const std::vector<Node>& nodes, const std::string& name) {
    for (const Node& node : nodes) {
        if (node.name == name) return node;
    }
    return {};
}

const std::string kDrawsWith =
    "The 480 × 480 picture. Press the left mouse button on it and drag to draw with the ";

TEST(AccessibilityBus, AScreenReaderFindsEveryControlNamed) {
    Adopter adopter;
    test::TempDir folder;
    const std::string runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);

    Program bus("dbus-daemon", {{"XDG_RUNTIME_DIR", runtime}}, {},
                {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    std::string address;
    ASSERT_TRUE(eventually(
        [&] {
            const std::string out = bus.stdoutText();
            address = out.substr(0, out.find('\n'));
            return out.find('\n') != std::string::npos;
        },
        kPatience))
        << bus.stderrText();

    // The accessibility bus comes first, so that the program finds it when it starts.
    Program launcher("/usr/libexec/at-spi-bus-launcher",
                     {{"DBUS_SESSION_BUS_ADDRESS", address}, {"XDG_RUNTIME_DIR", runtime}},
                     {"DISPLAY"}, {"--launch-immediately"});
    Session s(folder, 96,
              {{"DBUS_SESSION_BUS_ADDRESS", address},
               {"XDG_RUNTIME_DIR", runtime},
               {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    ASSERT_TRUE(s.start()) << s.errors();

    std::string tree, readerErrors;
    const auto read = [&] {
        Program reader("/usr/bin/python3", {{"DBUS_SESSION_BUS_ADDRESS", address}}, {},
                       {LUMIPAD_ATSPI_READER, "lumipad"});
        const std::optional<int> status = reader.waitExit(60s);
        tree = reader.stdoutText();
        readerErrors = reader.stderrText();
        return status == 0 ? parseTree(tree) : std::vector<Node>();
    };
    std::vector<Node> nodes = read();
    ASSERT_FALSE(nodes.empty()) << readerErrors;
    // The tree as read, for the record.
    std::cout << tree;

    const struct {
        const char* role;
        const char* name;
        const char* description;  // nullptr: not checked here
        const char* value;
        const char* labelledBy;
    } expected[] = {
        {"frame", nullptr,
         "Lumipad's main window: the picture on the left, the tools and settings on the right.",
         "-", ""},
        {"canvas", "Picture",
         "The 480 × 480 picture. Press the left mouse button on it and drag to draw with the "
         "Brush.",
         "-", ""},
        {"push button", "Pen colour", "Red 255, green 255, blue 255 (#ffffff)", "-", ""},
        {"push button", "Background colour", "Red 0, green 0, blue 0 (#000000)", "-", ""},
        {"label", "4", "", "-", ""},
        {"slider", "Line width", nullptr, "4", "4"},
        {"label", "1", "", "-", ""},
        {"slider", "Raster", nullptr, "1", "1"},
        {"check box", "Brush", "", "-", ""},
        {"check box", "Line", "", "-", ""},
        {"check box", "Box", "press Ctrl (Strg) to draw a Square", "-", ""},
        {"check box", "Frame", "press Ctrl (Strg) to draw a squared Frame", "-", ""},
        {"check box", "Ellipse", "press Ctrl (Strg) to draw a Circle", "-", ""},
        {"check box", "Fill", "", "-", ""},
        {"push button", "Clear", "Clear the Canvas to Backgroundcolor", "-", ""},
        {"push button", "Reset", "Reset Colors and clear the Canvas", "-", ""},
        {"push button", "Undo", "Undo what was painted", "-", ""},
        {"label", "Steps that can be undone", "Number of possible Undos", "-", ""},
        {"push button", "Redo", "Redo the Undos", "-", ""},
        {"push button", "Load", "Load image (format PNG, JPG or BMP)", "-", ""},
        {"push button", "Save", "Save image (format PNG, JPG or BMP)", "-", ""},
    };
    ASSERT_EQ(nodes.size(), std::size(expected)) << tree;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& e = expected[i];
        const Node& n = nodes[i];
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.depth, i == 0 ? 1 : 2);
        EXPECT_EQ(n.role, e.role);
        if (e.name != nullptr) {
            EXPECT_EQ(n.name, e.name);
        }
        if (e.description != nullptr) {
            EXPECT_EQ(n.description, e.description);
        }
        EXPECT_EQ(n.value, e.value);
        EXPECT_EQ(n.labelledBy, e.labelledBy);
    }
    EXPECT_EQ(nodes[0].name.rfind("Lumipad v" LUMIPAD_VERSION " beta - ", 0), 0u) << nodes[0].name;

    // The counter reads its number and offers nothing to do; the buttons with keys name them.
    const Node counter = named(nodes, "Steps that can be undone");
    EXPECT_EQ(counter.text, "0");
    EXPECT_EQ(counter.actions, "");
    for (const auto& [button, keys] : {std::pair{"Undo", "Ctrl+Z"},
                                       {"Redo", "Ctrl+Shift+Z;Ctrl+Y"},
                                       {"Load", "Ctrl+O"},
                                       {"Save", "Ctrl+S"},
                                       {"Clear", ""}}) {
        EXPECT_EQ(named(nodes, button).keys, keys) << button;
        EXPECT_EQ(named(nodes, button).actions, "Press,SetFocus") << button;
    }

    // The raster slider at position 3, moved by the keyboard, reads the 6 its label shows.
    ASSERT_TRUE(s.click(kGridSlider));
    ASSERT_TRUE(s.press("Home"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.press("Right"));
    EXPECT_TRUE(eventually(
        [&] {
            nodes = read();
            return named(nodes, "Raster").value == "6" && named(nodes, "6").role == "label";
        },
        kPatience))
        << tree;

    // Line clicked: the canvas names it. A stroke: the counter reads 1.
    ASSERT_TRUE(s.click(kLineTool));
    EXPECT_TRUE(eventually(
        [&] {
            nodes = read();
            return named(nodes, "Picture").description == kDrawsWith + "Line.";
        },
        kPatience))
        << tree;
    ASSERT_TRUE(s.drag({{40, 40}, {120, 90}}));
    EXPECT_TRUE(eventually(
        [&] {
            nodes = read();
            return named(nodes, "Steps that can be undone").text == "1";
        },
        kPatience))
        << tree;

    // After a load no tool draws, and the canvas says so.
    const std::string picture = folder / "loaded.bmp";
    test::writeBmp(picture, 16, 16, [](int, int) { return kWhite; });
    ASSERT_TRUE(s.clickLoad());
    ASSERT_TRUE(s.confirmDialog("Load Image...", picture));
    EXPECT_TRUE(eventually(
        [&] {
            nodes = read();
            return named(nodes, "Picture").description ==
                   "The 480 × 480 picture. No tool is selected, so dragging on it draws nothing: "
                   "choose a tool first.";
        },
        kPatience))
        << tree;
}

}  // namespace
}  // namespace lumipad::e2e
