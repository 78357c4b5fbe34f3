// The real program on a private X server: tooltips while another window is the active one,
// and a scaled window that draws nothing beyond the picture.
#include <gtest/gtest.h>

#include "app/controls.h"
#include "e2e/lumipad_session.h"
#include "support/temp_dir.h"

namespace lumipad::e2e {
namespace {

using namespace std::chrono_literals;

TEST(Tooltips, ShowOverAControlWhileAnotherWindowIsActive) {
    test::TempDir folder;
    Session s(folder);
    ASSERT_TRUE(s.start()) << s.errors();
    const std::optional<Window> other = s.x().openFocusedWindow();
    ASSERT_TRUE(other.has_value());

    ASSERT_TRUE(s.pointAt(kUndoButton));
    EXPECT_TRUE(s.x().waitForWindowType("_NET_WM_WINDOW_TYPE_TOOLTIP", kPatience).has_value())
        << "no tip appeared";
    EXPECT_EQ(s.x().focusedWindow(), *other) << "the other window stays the active one";
}

TEST(ScaledCanvas, ABoxDraggedPastThePictureLeavesTheAreaBeyondUntouched) {
    test::TempDir folder;
    Session s(folder, 144);
    ASSERT_TRUE(s.start()) << s.errors();

    // A red pen, so that ink shows on the white beyond the picture: green and blue set to 0 in
    // the colour chooser, which starts at white.
    ASSERT_TRUE(s.click(kPenSwatch));
    const std::optional<Window> chooser = s.x().waitForWindow("Select Color", kPatience);
    ASSERT_TRUE(chooser && s.focus(*chooser));
    for (const char* key : {"alt+g", "ctrl+a", "0", "alt+u", "ctrl+a", "0", "Return"}) {
        ASSERT_TRUE(s.x().xdotool({"key", key}));
    }
    ASSERT_TRUE(eventually([&] { return !s.x().waitForWindow("Select Color", 0ms); }, kPatience));
    const Color red = rgb(255, 0, 0);

    ASSERT_TRUE(s.click(kBoxTool));
    // Swept far past the picture's corner and back, released past it.
    ASSERT_TRUE(s.drag({{400, 400}, {710, 700}, {300, 650}, {710, 300}, {600, 600}}));
    ASSERT_TRUE(eventually([&] { return s.canvas()->pixel(479, 479) == red; }, kPatience));

    const std::optional<Raster> control = s.capture(kCanvas);
    ASSERT_TRUE(control.has_value());
    ASSERT_EQ(control->width(), 720);
    int ink = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 720; ++x) {
            if (x >= 480 || y >= 480) ink += control->pixel(x, y) != kWhite;
        }
    }
    EXPECT_EQ(ink, 0) << "pixels beyond the picture that are not white";
    EXPECT_EQ(control->pixel(400, 400), red);
    EXPECT_EQ(control->pixel(399, 479), kBlack);
    EXPECT_EQ(control->pixel(479, 399), kBlack);
}

}  // namespace
}  // namespace lumipad::e2e
