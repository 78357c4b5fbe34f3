// The program without a display: start-up, dispatch by control number, tool buttons,
// colours, sliders, Clear and Reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls.h"
#include "app/images.h"
#include "app/layout.h"
#include "app/lumipad.h"
#include "app/pen_settings.h"
#include "app/title.h"
#include "app/undo.h"
#include "support/fake_ui.h"
#include "support/lumipad_access.h"

namespace lumipad {
namespace {

using test::inside;

using test::FakeUi;

// Answers for the fake colour chooser; they differ from the start-up white pen and black
// background, so every change of colour can be seen.
constexpr Color kRed = rgb(255, 0, 0);
constexpr Color kBlue = rgb(0, 0, 255);

// Builds the program for a 96 × 96 DPI layout and runs startUp, so each test begins from the
// start-up state; ui must stay declared before app, because members are built in declaration order
// and app is constructed from ui.
struct Started {
    Started() : app(ui, computeLayout({96, 96})) { app.startUp(); }
    FakeUi ui;
    Lumipad app;

    // Scans every pixel of the kPictureSize square and returns false at the first one that
    // differs.
    bool canvasIs(Color color) const {
        for (int y = 0; y < kPictureSize; ++y) {
            for (int x = 0; x < kPictureSize; ++x) {
                if (app.canvas().pixel(x, y) != color) return false;
            }
        }
        return true;
    }
    // Reads the top-left pixel of the image last put on a swatch button; the tests take that pixel
    // as the swatch's colour.
    Color swatch(int control) const { return ui.buttonImages.at(control).pixel(0, 0); }
};

// Grid slider position 0 shows as step "1" in its label; the sliders are read back from the fake
// window, not from the settings.
TEST(Lumipad, StartsBlackWithWhitePenWidthFourNoRasterAndOneHistoryState) {
    Started s;
    EXPECT_TRUE(s.canvasIs(kBlack));
    EXPECT_EQ(inside(s.app).settings.penColor, kWhite);
    EXPECT_EQ(inside(s.app).settings.backgroundColor, kBlack);
    EXPECT_EQ(s.swatch(kPenSwatch), kWhite);
    EXPECT_EQ(s.swatch(kBackgroundSwatch), kBlack);
    EXPECT_EQ(s.ui.buttonImages.at(kPenSwatch).width(), 26);
    EXPECT_EQ(s.ui.text(kWidthLabel), "4");
    EXPECT_EQ(s.ui.text(kGridLabel), "1");
    EXPECT_EQ(s.ui.sliders[kWidthSlider], 4);
    EXPECT_EQ(s.ui.sliders[kGridSlider], 0);
    EXPECT_EQ(s.ui.text(kUndoCounter), "0");
    EXPECT_EQ(inside(s.app).settings.currentTool, kBrushTool);
    // Although the brush is the current tool, none of the buttons from kFirstTool to kLastTool
    // shows as pressed.
    for (int tool = kFirstTool; tool <= kLastTool; ++tool) EXPECT_FALSE(s.ui.toggle(tool));
    EXPECT_EQ(inside(s.app).settings.file.fileName, "Lumipad.png");
    EXPECT_EQ(inside(s.app).history.index(), 0);
    ASSERT_TRUE(inside(s.app).images.exists(inside(s.app).history.slot(0)));
    // Pixel (479, 479) is the last one of a 480-pixel side, so the first history image covers the
    // whole picture.
    EXPECT_EQ(inside(s.app).images.get(inside(s.app).history.slot(0))->pixel(479, 479), kBlack);
    EXPECT_EQ(inside(s.app).images.get(kStrokeSnapshot)->width(), 480);
}

// The swatch is 26 units scaled by the horizontal DPI over 96, with halves rounded away from zero:
// 26 × 120 / 96 = 32.5 becomes 33, 26 × 144 / 96 = 39 and 26 × 192 / 96 = 52. The vertical DPI
// stays at 96 to show that it plays no part.
TEST(Lumipad, SwatchSizeFollowsTheHorizontalDpi) {
    for (const auto& [dpi, size] : {std::pair{96.0, 26}, {120.0, 33}, {144.0, 39}, {192.0, 52}}) {
        FakeUi ui;
        Lumipad app(ui, computeLayout({dpi, 96}));
        app.startUp();
        EXPECT_EQ(inside(app).settings.swatchSize, size) << dpi;
        EXPECT_EQ(ui.buttonImages.at(kPenSwatch).width(), size) << dpi;
    }
}

// A second click on Line leaves it selected rather than turning it off, and Box then replaces it;
// after each click only the chosen button is down. deselectTools sets the current tool to 0 and
// releases every button.
TEST(Lumipad, ToolButtonsFollowSelectTool) {
    Started s;
    const struct {
        int click;
        std::int64_t tool;
    } steps[] = {{kLineTool, kLineTool}, {kLineTool, kLineTool}, {kBoxTool, kBoxTool}};
    for (const auto& step : steps) {
        s.app.dispatch({step.click, {}});
        EXPECT_EQ(inside(s.app).settings.currentTool, step.tool);
        for (int tool = kFirstTool; tool <= kLastTool; ++tool) {
            EXPECT_EQ(s.ui.toggle(tool), tool == step.tool) << tool;
        }
    }
    deselectTools(inside(s.app).tools);
    EXPECT_EQ(inside(s.app).settings.currentTool, 0);
    for (int tool = kFirstTool; tool <= kLastTool; ++tool) EXPECT_FALSE(s.ui.toggle(tool));
}

TEST(Lumipad, ControlsThatDoNothingChangeNothing) {
    // Labels, the undo counter and the numbers 20 and -1 are dispatched in turn, each on a fresh
    // program. Box is selected first, so a control that touched the selection would show up.
    for (const int control : {int{kWidthLabel}, int{kGridLabel}, int{kUndoCounter}, 20, -1}) {
        Started s;
        s.app.dispatch({kBoxTool, {}});
        const auto toggles = s.ui.toggles;
        const auto texts = s.ui.texts;
        s.app.dispatch({control, {}});
        EXPECT_EQ(s.ui.toggles, toggles) << control;
        EXPECT_EQ(s.ui.texts, texts) << control;
        EXPECT_TRUE(s.canvasIs(kBlack));
        EXPECT_EQ(inside(s.app).settings.currentTool, kBoxTool);
    }
}

TEST(Lumipad, SwatchesOpenTheColourChooserOnTheirColour) {
    Started s;
    // Answers are used in order: red, a cancel (nullopt), then blue. Each request passes the
    // colour being replaced, so the expected requests are white, red (already taken from the first
    // answer) and black.
    s.ui.colorAnswers = {kRed, std::nullopt, kBlue};
    s.app.dispatch({kPenSwatch, {}});
    s.app.dispatch({kPenSwatch, {}});  // cancelled: the colour stays
    s.app.dispatch({kBackgroundSwatch, {}});
    EXPECT_EQ(s.ui.colorRequests, (std::vector<Color>{kWhite, kRed, kBlack}));
    EXPECT_EQ(inside(s.app).settings.penColor, kRed);
    EXPECT_EQ(s.swatch(kPenSwatch), kRed);
    EXPECT_EQ(inside(s.app).settings.backgroundColor, kBlue);
    EXPECT_EQ(s.swatch(kBackgroundSwatch), kBlue);
    // A new background shows on the canvas only at the next Clear.
    EXPECT_TRUE(s.canvasIs(kBlack));
}

// Both labels follow the sliders: the width shows as set, and grid positions 0, 1, 28, 29, 30, 31
// and 32 give steps 1, 2, 56, 60, 64, 80 and 96.
TEST(Lumipad, SlidersSetWidthAndRaster) {
    const struct {
        int width, grid;
        const char* widthText;
        const char* gridText;
    } cases[] = {{10, 0, "10", "1"}, {1, 1, "1", "2"},   {33, 28, "33", "56"}, {4, 29, "4", "60"},
                 {4, 30, "4", "64"}, {4, 31, "4", "80"}, {4, 32, "4", "96"}};
    for (const auto& c : cases) {
        // Each case runs once per slider, to show that dispatching either one updates both
        // settings.
        for (const int slider : {kWidthSlider, kGridSlider}) {
            Started s;
            s.ui.sliders[kWidthSlider] = c.width;
            s.ui.sliders[kGridSlider] = c.grid;
            s.app.dispatch({slider, {}});  // either slider reads both
            EXPECT_EQ(inside(s.app).settings.lineWidth, c.width);
            EXPECT_EQ(s.ui.text(kWidthLabel), c.widthText);
            EXPECT_EQ(std::to_string(inside(s.app).settings.gridStep), c.gridText);
            EXPECT_EQ(s.ui.text(kGridLabel), c.gridText);
        }
    }
}

TEST(Lumipad, ClearFillsWithTheBackgroundAndStartsANewHistory) {
    Started s;
    s.ui.colorAnswers = {kRed, kBlue};
    s.app.dispatch({kPenSwatch, {}});
    s.app.dispatch({kBackgroundSwatch, {}});
    s.app.dispatch({kLineTool, {}});
    // Saves are run on the undo object directly, so history states can be recorded without drawing
    // anything.
    runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
    runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
    // Two saves take the index to 2, and undo brings it back to 1.
    s.app.dispatch({kUndoButton, {}});
    EXPECT_EQ(s.ui.text(kUndoCounter), "1");

    // Clear paints the chosen background, blue, sets the counter to 0 and empties slot 1, so there
    // is nothing left to redo; the pen colour and the Line tool stay.
    s.app.dispatch({kClearButton, {}});
    EXPECT_TRUE(s.canvasIs(kBlue));
    EXPECT_EQ(s.ui.text(kUndoCounter), "0");
    EXPECT_EQ(inside(s.app).history.slot(1), kNullImage);
    EXPECT_EQ(inside(s.app).settings.penColor, kRed);
    EXPECT_EQ(inside(s.app).settings.currentTool, kLineTool);
    EXPECT_TRUE(s.ui.toggle(kLineTool));
}

TEST(Lumipad, ResetRestoresColoursAndBrushButLeavesTheButtonPressed) {
    Started s;
    s.ui.sliders[kWidthSlider] = 9;
    s.ui.sliders[kGridSlider] = 5;
    // Only the width slider is dispatched, but it reads both sliders, so grid position 5 also
    // becomes step 10.
    s.app.dispatch({kWidthSlider, {}});
    s.app.dispatch({kBoxTool, {}});
    s.ui.colorAnswers = {kRed, kBlue};
    s.app.dispatch({kPenSwatch, {}});
    s.app.dispatch({kBackgroundSwatch, {}});
    s.app.dispatch({kClearButton, {}});
    runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);

    // Reset brings back white on black, a black canvas, counter 0 and the brush as current tool,
    // yet the Box button stays pressed and width 9 and step 10 are kept.
    s.app.dispatch({kResetButton, {}});
    EXPECT_EQ(inside(s.app).settings.penColor, kWhite);
    EXPECT_EQ(inside(s.app).settings.backgroundColor, kBlack);
    EXPECT_EQ(s.swatch(kPenSwatch), kWhite);
    EXPECT_EQ(s.swatch(kBackgroundSwatch), kBlack);
    EXPECT_TRUE(s.canvasIs(kBlack));
    EXPECT_EQ(s.ui.text(kUndoCounter), "0");
    EXPECT_EQ(inside(s.app).settings.currentTool, kBrushTool);
    EXPECT_TRUE(s.ui.toggle(kBoxTool));
    EXPECT_EQ(inside(s.app).settings.lineWidth, 9);
    EXPECT_EQ(inside(s.app).settings.gridStep, 10);
}

TEST(Lumipad, UndoAndRedoButtonsDriveTheHistory) {
    Started s;
    // Save takes the index from 0 to 1; the buttons then move it down to 0 and back up to 1.
    runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
    s.app.dispatch({kUndoButton, {}});
    EXPECT_EQ(inside(s.app).history.index(), 0);
    s.app.dispatch({kRedoButton, {}});
    EXPECT_EQ(inside(s.app).history.index(), 1);
    EXPECT_EQ(s.ui.text(kUndoCounter), "1");
}

// Each command; the counter is rewritten whatever it showed.
TEST(UndoCounter, FollowsEveryCommand) {
    using enum HistoryCommand;
    // A sequence of history commands run in order, and the index expected after the last one.
    struct Case {
        std::vector<HistoryCommand> commands;
        std::int64_t index;
    };
    const Case cases[] = {
        {{Save, Undo}, 0},
        {{Save, Undo, Redo}, 1},
        {{Save, Save}, 2},
        {{Save, Save, Reset, Set0}, 0},
    };
    for (const Case& c : cases) {
        Started s;
        // "stale" is written first, so a matching counter proves that the commands wrote it
        // themselves.
        s.ui.texts[kUndoCounter] = "stale";
        for (const HistoryCommand command : c.commands)
            runHistoryCommand(inside(s.app).undo, command);
        EXPECT_EQ(inside(s.app).history.index(), c.index) << c.commands.size();
        EXPECT_EQ(s.ui.text(kUndoCounter), std::to_string(c.index)) << c.commands.size();
    }
}

TEST(UndoCounter, IsRewrittenEvenWhenNothingChanges) {
    Started s;
    for (int i = 0; i < 3; ++i) runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
    // Written after the saves, so only the Redo dispatch can have replaced it.
    s.ui.texts[kUndoCounter] = "stale";
    // Nothing to redo at the newest state: the history stays as it is.
    s.app.dispatch({kRedoButton, {}});
    EXPECT_EQ(inside(s.app).history.index(), 3);
    EXPECT_EQ(s.ui.text(kUndoCounter), "3");
}

TEST(Layout, ScalesUnitsHalvesAwayFromZero) {
    EXPECT_EQ(scaleUnits(26, 120), 33);  // 32.5
    EXPECT_EQ(scaleUnits(42, 144), 63);
    const Layout at144 = computeLayout({144, 144});
    // At 144 DPI the canvas rectangle is 720 pixels square, which is 480 × 1.5.
    EXPECT_EQ(at144.innerWidth, 912);
    EXPECT_EQ(at144.innerHeight, 732);
    EXPECT_EQ(at144.controls[kCanvas], (PixelRect{6, 6, 720, 720}));
    EXPECT_EQ(at144.swatchSize, 39);
}

TEST(Title, NamesTheVersionAndTheBuildTime) {
    const std::string title = windowTitle("10/01/2024 01:37");
    // rfind with position 0 can only match at the start, so a result of 0 means the title begins
    // with this prefix.
    EXPECT_EQ(title.rfind("Lumipad v" LUMIPAD_VERSION " beta - ", 0), 0u);
    EXPECT_NE(title.find("10/01/2024 01:37"), std::string::npos);
}

}  // namespace
}  // namespace lumipad
