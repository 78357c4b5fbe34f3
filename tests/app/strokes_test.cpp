/*
 * Tests the canvas strokes. Each test builds press, move and release events and dispatches them to
 * the canvas control of a program started against a fake window, then compares the set of
 * pen-coloured pixels with sets built from inclusive blocks, and checks how many history steps
 * were added. The StrokeTest fixture starts the program before every test, and its run helper
 * counts how often the canvas is shown per event. The table test clears the canvas before each
 * case, picks the tool by dispatch or deselectTools, and writes width and grid straight into the
 * settings. snapToGrid, the rounding used for positions, is also tested on its own.
 */
#include "app/strokes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/controls.h"
#include "app/images.h"
#include "app/layout.h"
#include "app/lumipad.h"
#include "drawing/raster_ops.h"
#include "support/fake_ui.h"
#include "support/lumipad_access.h"
#include "support/pixels.h"

namespace lumipad {
namespace {

using test::inside;

using test::block;
using test::joined;
using test::PixelSet;
using test::pixelsOf;

using Kind = CanvasEventKind;

// A press holds the left button; a release carries no buttons; move defaults to the left button
// held but can take any button mask.
CanvasEvent press(std::int64_t x, std::int64_t y, bool ctrl = false) {
    return {Kind::Press, x, y, kLeftButton, ctrl};
}
CanvasEvent move(std::int64_t x, std::int64_t y, bool ctrl = false,
                 unsigned buttons = kLeftButton) {
    return {Kind::Move, x, y, buttons, ctrl};
}
CanvasEvent release(std::int64_t x, std::int64_t y, bool ctrl = false) {
    return {Kind::Release, x, y, 0, ctrl};
}

// After start-up the canvas is black, the pen white and the history holds one state.
class StrokeTest : public testing::Test {
  protected:
    // Runs startUp before every test, so each one begins with a black canvas, the white pen and
    // one history state.
    void SetUp() override { app.startUp(); }

    // Hands the events to the canvas; no event may show the canvas more than once.
    void run(const std::vector<CanvasEvent>& events) {
        for (const CanvasEvent& e : events) {
            const int before = ui.showCanvasCount();
            app.dispatch({kCanvas, e});
            EXPECT_LE(ui.showCanvasCount() - before, 1) << "one drawing pair per event";
        }
    }

    // Collects only pixels of the start-up white pen; a test that changes the pen colour has to
    // call pixelsOf with the new colour.
    PixelSet painted() const { return pixelsOf(app.canvas(), kWhite); }

    test::FakeUi ui;
    // Declared after ui, so ui is built first and exists when the program is constructed from it.
    Lumipad app{ui, computeLayout({96, 96})};
};

// The pixels of a 3 × 3 square hanging right and down from each listed pixel.
PixelSet grownBy3(const PixelSet& pixels) {
    PixelSet grown;
    // block bounds are inclusive, so block(x, x + 2, y, y + 2) is the 3 × 3 square from (x, y) to
    // (x + 2, y + 2).
    for (const auto& [x, y] : pixels) grown = joined(grown, block(x, x + 2, y, y + 2));
    return grown;
}

// A circle by its half-widths from the centre row outward.
PixelSet circle(int cx, int cy, const std::vector<int>& halfWidths) {
    PixelSet s;
    // Row k above and below the centre spans cx − h to cx + h. For {3, 3, 2, 1} around (100, 100),
    // rows 99 to 101 span 97 to 103, rows 98 and 102 span 98 to 102, and rows 97 and 103 span 99
    // to 101. Row 0 is added twice, which a set ignores.
    for (int k = 0; k < static_cast<int>(halfWidths.size()); ++k) {
        const int h = halfWidths[static_cast<std::size_t>(k)];
        s = joined(s, joined(block(cx - h, cx + h, cy - k, cy - k),
                             block(cx - h, cx + h, cy + k, cy + k)));
    }
    return s;
}

PixelSet ellipsePixels(int cx, int cy, int rx, int ry) {
    // Uses the drawing library's own fillEllipse on a fresh raster, so the test checks where the
    // tool places the ellipse, not how it is drawn.
    Raster r(480, 480);
    fillEllipse(r, cx, cy, rx, ry, kWhite);
    return pixelsOf(r, kWhite);
}

struct StrokeCase {
    const char* name;
    std::int64_t tool;
    std::int64_t width;
    std::int64_t grid;
    std::vector<CanvasEvent> events;
    PixelSet expected;        // the pixels that took the pen colour
    std::int64_t stepsAdded;  // history steps the stroke records
};

TEST_F(StrokeTest, EachToolCoversExactlyItsPixels) {
    // Worked cases: on grid 10, x 15 is a half and snaps down to 10 while y 16 snaps to 20. On
    // grid 56, x 479 snaps to 504, past the canvas, so the fill paints nothing but still records a
    // step. A press alone with Line or Ellipse shows the shape but records nothing. A Box released
    // at (150, 130) ends at 149 and 129. With Ctrl, a box takes the larger signed size: dx 50
    // beats dy −20, giving 50 × 50, and dx −40 loses to −20, giving 20 × 20 up and left.
    const StrokeCase cases[] = {
        {.name = "grid 10 snaps the press",
         .tool = kBrushTool,
         .width = 1,
         .grid = 10,
         .events = {press(15, 16), release(15, 16)},
         .expected = {{10, 20}},
         .stepsAdded = 1},
        {.name = "grid 1 leaves it",
         .tool = kBrushTool,
         .width = 1,
         .grid = 1,
         .events = {press(15, 16), release(15, 16)},
         .expected = {{15, 16}},
         .stepsAdded = 1},
        {.name = "grid 56 sends a fill off the canvas",
         .tool = kFillTool,
         .width = 4,
         .grid = 56,
         .events = {press(479, 100), release(479, 100)},
         .expected = {},
         .stepsAdded = 1},
        {.name = "brush stamps per position, nothing between",
         .tool = kBrushTool,
         .width = 2,
         .grid = 1,
         .events = {press(10, 10), move(30, 10), release(50, 10)},
         .expected = joined(block(10, 11, 10, 11), block(30, 31, 10, 11)),
         .stepsAdded = 1},
        {.name = "moves without the left button draw nothing",
         .tool = kBrushTool,
         .width = 1,
         .grid = 1,
         .events = {press(10, 10), move(20, 20, false, 0), move(30, 30, false, kRightButton),
                    move(40, 40, false, kLeftButton | kRightButton), release(40, 40)},
         .expected = {{10, 10}, {40, 40}},
         .stepsAdded = 1},
        {.name = "line width 3 at the press",
         .tool = kLineTool,
         .width = 3,
         .grid = 1,
         .events = {press(100, 100)},
         .expected = block(100, 102, 100, 102),
         .stepsAdded = 0},
        {.name = "line width 3 grows right and down",
         .tool = kLineTool,
         .width = 3,
         .grid = 1,
         .events = {press(100, 100), move(300, 300), release(104, 102)},
         .expected = grownBy3({{100, 100}, {101, 101}, {102, 101}, {103, 102}, {104, 102}}),
         .stepsAdded = 1},
        {.name = "line width 1",
         .tool = kLineTool,
         .width = 1,
         .grid = 1,
         .events = {press(104, 102), release(100, 100)},
         .expected = {{100, 100}, {101, 101}, {102, 101}, {103, 102}, {104, 102}},
         .stepsAdded = 1},
        {.name = "ellipse press alone is its centre",
         .tool = kEllipseTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100)},
         .expected = {{100, 100}},
         .stepsAdded = 0},
        {.name = "box leaves the pointer's row and column out",
         .tool = kBoxTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), move(200, 220), release(150, 130)},
         .expected = block(100, 149, 100, 129),
         .stepsAdded = 1},
        {.name = "box up and left",
         .tool = kBoxTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(60, 80)},
         .expected = block(60, 99, 80, 99),
         .stepsAdded = 1},
        {.name = "box click covers nothing",
         .tool = kBoxTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(100, 100)},
         .expected = {},
         .stepsAdded = 1},
        {.name = "ctrl box takes the larger signed size",
         .tool = kBoxTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(150, 80, true)},
         .expected = block(100, 149, 100, 149),
         .stepsAdded = 1},
        {.name = "ctrl box up and left",
         .tool = kBoxTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(60, 80, true)},
         .expected = block(80, 99, 80, 99),
         .stepsAdded = 1},
        {.name = "ctrl let go mid-stroke",
         .tool = kBoxTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), move(150, 80, true), release(150, 80)},
         .expected = block(100, 149, 80, 99),
         .stepsAdded = 1},
        {.name = "frame",
         .tool = kFrameTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(150, 130)},
         .expected = joined(joined(block(100, 149, 100, 103), block(100, 103, 100, 129)),
                            joined(block(100, 149, 126, 129), block(146, 149, 100, 129))),
         .stepsAdded = 1},
        {.name = "frame up and left has open corners",
         .tool = kFrameTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(60, 80)},
         .expected = joined(joined(block(60, 99, 100, 103), block(100, 103, 80, 99)),
                            joined(block(60, 99, 76, 79), block(56, 59, 80, 99))),
         .stepsAdded = 1},
        {.name = "frame straight down is two bars",
         .tool = kFrameTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(100, 130)},
         .expected = joined(block(100, 103, 100, 129), block(96, 99, 100, 129)),
         .stepsAdded = 1},
        {.name = "ellipse centred on the press",
         .tool = kEllipseTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), move(400, 400), release(103, 150)},
         .expected = ellipsePixels(100, 100, 3, 50),
         .stepsAdded = 1},
        {.name = "ctrl ellipse is a circle of the horizontal radius",
         .tool = kEllipseTool,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), release(103, 150, true)},
         .expected = circle(100, 100, {3, 3, 2, 1}),
         .stepsAdded = 1},
        {.name = "fill at the press only",
         .tool = kFillTool,
         .width = 4,
         .grid = 1,
         .events = {press(10, 10), move(20, 20), release(30, 30)},
         .expected = block(0, 479, 0, 479),
         .stepsAdded = 1},
        {.name = "double click is two strokes",
         .tool = kBrushTool,
         .width = 1,
         .grid = 1,
         .events = {press(5, 5), release(5, 5), press(5, 5), release(5, 5)},
         .expected = {{5, 5}},
         .stepsAdded = 2},
        {.name = "no tool: nothing drawn or recorded",
         .tool = 0,
         .width = 4,
         .grid = 1,
         .events = {press(100, 100), move(150, 150), release(150, 150)},
         .expected = {},
         .stepsAdded = 0},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clear before each case returns the canvas to black, so no pixels are left over from the
        // case before.
        app.dispatch({kClearButton, {}});
        if (c.tool == 0) {
            deselectTools(inside(app).tools);
        } else {
            app.dispatch({static_cast<int>(c.tool), {}});
        }
        // Written straight into the settings, so the table can use widths and grid steps without
        // going through the sliders.
        inside(app).settings.lineWidth = c.width;
        inside(app).settings.gridStep = c.grid;
        // The index before the stroke, so only the steps added by this stroke are counted.
        const std::int64_t stepsBefore = inside(app).history.index();
        run(c.events);
        EXPECT_EQ(painted(), c.expected);
        EXPECT_EQ(inside(app).history.index() - stepsBefore, c.stepsAdded);
    }
}

TEST_F(StrokeTest, BrushSizesAtThePress) {
    // Widths 1 to 5 are squares hanging right and down; wider brushes are circles of radius
    // w / 2 with halves to even, centred on the pointer.
    const struct {
        std::int64_t width, radius;
        std::size_t pixels;
    } sizes[] = {{1, 0, 1},     {2, 0, 4},     {3, 0, 9},     {4, 0, 16},    {5, 0, 25},
                 {6, 3, 37},    {7, 4, 61},    {8, 4, 61},    {9, 4, 61},    {10, 5, 97},
                 {11, 6, 129},  {12, 6, 129},  {13, 6, 129},  {14, 7, 177},  {15, 8, 221},
                 {16, 8, 221},  {17, 8, 221},  {18, 9, 277},  {19, 10, 349}, {20, 10, 349},
                 {21, 10, 349}, {22, 11, 413}, {23, 12, 489}, {24, 12, 489}, {25, 12, 489},
                 {26, 13, 569}, {27, 14, 657}, {28, 14, 657}, {29, 14, 657}, {30, 15, 749},
                 {31, 16, 845}, {32, 16, 845}, {33, 16, 845}};
    // Bounds are half-open. Width 1 at (100, 100) gives Rect{100, 100, 101, 101}. Width 10 has
    // radius 5 and spans 95 to 105 inclusive with 97 pixels. Halving to even makes 7, 8 and 9 all
    // radius 4 (3.5 and 4.5 both become 4), and 11 radius 6.
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << "width " << s.width);
        app.dispatch({kClearButton, {}});
        inside(app).settings.lineWidth = s.width;
        // A press alone, so only the stamp at the press is measured.
        run({press(100, 100)});
        const PixelSet got = painted();
        EXPECT_EQ(got.size(), s.pixels);
        const auto w = static_cast<int>(s.width);
        const auto r = static_cast<int>(s.radius);
        const Rect expected = s.width <= 5 ? Rect{100, 100, 100 + w, 100 + w}
                                           : Rect{100 - r, 100 - r, 101 + r, 101 + r};
        EXPECT_EQ(test::boundsOf(got), expected);
    }
}

TEST_F(StrokeTest, SettingsAreReadAtEachEvent) {
    inside(app).settings.lineWidth = 1;
    run({press(10, 10)});
    inside(app).settings.lineWidth = 2;
    inside(app).settings.penColor = test::kInk;
    // The press stamped one white pixel at width 1; the move then stamps a 2 × 2 block in ink at
    // (20, 20), and the release stamps nothing. So width and colour are read again at each event.
    run({move(20, 20), release(20, 20)});
    EXPECT_EQ(painted(), (PixelSet{{10, 10}}));
    EXPECT_EQ(pixelsOf(app.canvas(), test::kInk), block(20, 21, 20, 21));
}

TEST_F(StrokeTest, ThePressRefreshesTheSnapshotAlsoWithoutATool) {
    // The first stroke leaves a white pixel at (7, 8). The first press took its snapshot before
    // stamping, so a snapshot that shows this pixel white can only come from the later press with
    // no tool selected.
    run({press(7, 8), release(7, 8)});
    deselectTools(inside(app).tools);
    run({press(300, 300)});
    const Raster* snapshot = inside(app).images.get(kStrokeSnapshot);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->pixel(7, 8), kWhite);
    EXPECT_EQ(inside(app).strokeStart, (Point64{300, 300}));
}

TEST_F(StrokeTest, TheWindowNeverShowsTheSnapshotWithoutTheShape) {
    app.dispatch({kBoxTool, {}});
    std::vector<std::size_t> shownPixels;
    // Counts the white pixels each time the canvas is shown. Only the three moves show it, and
    // they show 10 × 10, 20 × 20 and 5 × 5 boxes, never zero, so the window never shows the
    // restored snapshot before the new box is drawn.
    ui.onShowCanvas = [&](const Rect&) { shownPixels.push_back(painted().size()); };
    run({press(10, 10), move(20, 20), move(30, 30), move(15, 15)});
    EXPECT_EQ(shownPixels, (std::vector<std::size_t>{100, 400, 25}));
    // The last move only had to repaint the rows of the previous box.
    EXPECT_EQ(ui.shownCanvas.back(), (Rect{0, 10, 480, 30}));
}

// Rounds to the nearest multiple, with halves going down. 27 on 18 is exactly one and a half and
// gives 18, while 28 gives 36. 479 on 56 is about 8.55 and gives 504, past the canvas. 479 on 96
// gives 480. A grid of 1 leaves the value as it is.
TEST(SnapToGrid, NearestMultipleWithHalvesDown) {
    const struct {
        std::int64_t v, g, expected;
    } cases[] = {{15, 10, 10},   {16, 10, 20}, {14, 10, 10}, {0, 10, 0},     {479, 56, 504},
                 {479, 18, 486}, {27, 18, 18}, {28, 18, 36}, {479, 96, 480}, {7, 1, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(snapToGrid(c.v, c.g), c.expected) << c.v << " on " << c.g;
    }
}

}  // namespace
}  // namespace lumipad
