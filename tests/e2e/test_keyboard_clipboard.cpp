// The real program on a private X server: the shortcuts against the canvas and the undo
// counter on the screen, and the clipboard as other programs see it (xclip).
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/controls.h"
#include "e2e/lumipad_session.h"
#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

namespace lumipad::e2e {
namespace {

using namespace std::chrono_literals;

// False when either capture failed; otherwise true only for the same width and height and
// identical bytes.
bool samePixels(const std::optional<Raster>& a, const std::optional<Raster>& b) {
    return a && b && a->width() == b->width() && a->height() == b->height() &&
           std::equal(a->data(), a->data() + a->byteSize(), b->data());
}

// What the screen shows settles on `expected` for both the picture and the undo counter.
::testing::AssertionResult shows(Session& s, const Raster& picture, const Raster& counter) {
    // Keeps the last poll's finding, so a timeout reports it. An empty diff at failure means the
    // picture matched and only the counter did not.
    std::string diff = "never captured";
    const bool same = eventually(
        [&] {
            const std::optional<Raster> now = s.canvas();
            diff = now ? difference(*now, picture) : "no capture";
            return diff.empty() && samePixels(s.capture(kUndoCounter), counter);
        },
        kPatience);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (diff.empty() ? "the counter differs" : "the picture differs at " + diff);
}

TEST(Keyboard, ShortcutsUndoRedoAndOpenTheFileDialogs) {
    test::TempDir folder;
    Session s(folder);
    ASSERT_TRUE(s.start()) << s.errors();
    // The counter is compared as captured pixels, not as a number, so the starting picture and
    // counter are kept as references.
    const Raster black = *s.canvas();
    const Raster counterAt0 = *s.capture(kUndoCounter);

    ASSERT_TRUE(s.drag({{100, 100}, {200, 150}, {300, 200}}));
    // Waits until the stroke's end point (300, 200) is white and the counter has changed, so the
    // stroke is complete before it becomes a reference.
    ASSERT_TRUE(eventually(
        [&] {
            return s.canvas()->pixel(300, 200) == kWhite &&
                   !samePixels(s.capture(kUndoCounter), counterAt0);
        },
        kPatience));
    const Raster stroke = *s.canvas();
    const Raster counterAt1 = *s.capture(kUndoCounter);

    // Each undo must bring back the black picture and the counter at 0. Both redo shortcuts,
    // ctrl+y and ctrl+shift+z, must bring back the stroke and the counter at 1.
    const struct {
        const char* keys;
        const Raster& picture;
        const Raster& counter;
    } steps[] = {
        {"ctrl+z", black, counterAt0},
        {"ctrl+y", stroke, counterAt1},
        {"ctrl+z", black, counterAt0},
        {"ctrl+shift+z", stroke, counterAt1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_TRUE(s.press(step.keys));
        EXPECT_TRUE(shows(s, step.picture, step.counter));
    }

    // Opening and cancelling both file dialogs must leave the picture and the counter as the last
    // redo left them.
    ASSERT_TRUE(s.press("ctrl+s"));
    EXPECT_TRUE(s.dismiss("Save Image..."));
    ASSERT_TRUE(s.press("ctrl+o"));
    EXPECT_TRUE(s.dismiss("Load Image..."));
    EXPECT_TRUE(shows(s, stroke, counterAt1));

    // Empty when the program did not end with a plain exit.
    const std::optional<int> status = s.close();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << s.errors();
}

TEST(Clipboard, CopyIsLosslessForOtherProgramsAndPasteIsOneUndoableStep) {
    test::TempDir folder;
    Session s(folder);
    ASSERT_TRUE(s.start()) << s.errors();
    ASSERT_TRUE(s.click(kBoxTool));
    // A box from (50, 60) to (200, 180). The point (100, 100) lies inside it, so it turns white
    // once the box is drawn.
    ASSERT_TRUE(s.drag({{50, 60}, {200, 180}}));
    ASSERT_TRUE(eventually([&] { return s.canvas()->pixel(100, 100) == kWhite; }, kPatience));
    const Raster picture = *s.canvas();
    const Raster counterAt1 = *s.capture(kUndoCounter);

    // Copied, then read back by another program as PNG.
    ASSERT_TRUE(s.press("ctrl+c"));
    const std::string copied = folder / "copied.png";
    Decoded png = DecodeError::CannotRead;
    // Polls, because the copy may not be offered at once. Each try writes xclip's output to
    // `copied` and succeeds only once that decodes.
    ASSERT_TRUE(eventually(
        [&] {
            if (!s.x().run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, copied))
                return false;
            png = decodeImage(test::readBytes(copied));
            return png.has_value();
        },
        kPatience));
    ASSERT_EQ(png->width, 480);
    ASSERT_EQ(png->height, 480);
    Raster readBack(480, 480);
    // Rebuilds the picture row by row from the decoded bytes, `channels` bytes per pixel. Only the
    // first three are read, so an alpha channel is ignored.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 480; ++x) {
            const std::uint8_t* p = png->pixels.data() + (y * 480 + x) * png->channels;
            readBack.setPixel(x, y, rgb(p[0], p[1], p[2]));
        }
    }
    EXPECT_EQ(difference(readBack, picture), "");

    // Another program puts a picture on the clipboard; Ctrl+V draws it into the corner.
    auto known = [](int x, int y) { return rgb(x * 2, 255 - y, 40); };
    Raster small(100, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) small.setPixel(x, y, known(x, y));
    const std::string offered = folder / "offered.png";
    test::writeBytes(offered, *encodePng(small));
    Display* display = s.x().display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    // The current owner is the program after its own copy. Waiting for the owner to change ensures
    // Ctrl+V pastes xclip's picture, not the program's copy.
    const Window copier = XGetSelectionOwner(display, clipboard);
    Program xclip("xclip", {{"DISPLAY", s.x().name()}}, {},
                  {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", offered});
    ASSERT_TRUE(
        eventually([&] { return XGetSelectionOwner(display, clipboard) != copier; }, kPatience));

    ASSERT_TRUE(s.press("ctrl+v"));
    // The expected result: the box picture with the 100 × 60 picture over its top-left corner.
    Raster pasted = picture;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) pasted.setPixel(x, y, known(x, y));
    std::string diff = "never captured";
    EXPECT_TRUE(eventually(
        [&] {
            diff = difference(*s.canvas(), pasted);
            return diff.empty();
        },
        kPatience))
        << diff;
    EXPECT_FALSE(samePixels(s.capture(kUndoCounter), counterAt1)) << "the counter went up";
    EXPECT_FALSE(s.messageShown());

    // A single undo must remove the whole paste, bringing back the box picture and the counter at
    // 1.
    ASSERT_TRUE(s.press("ctrl+z"));
    EXPECT_TRUE(shows(s, picture, counterAt1));

    const std::optional<int> status = s.close();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << s.errors();
}

}  // namespace
}  // namespace lumipad::e2e
