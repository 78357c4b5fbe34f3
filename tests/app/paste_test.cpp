// Ctrl+V's command: a picture drawn into the top-left corner as one undoable step, and the
// pictures it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/layout.h"
#include "app/lumipad.h"
#include "app/paste.h"
#include "app/undo.h"
#include "support/fake_ui.h"
#include "support/lumipad_access.h"
#include "support/picture_bytes.h"

namespace lumipad {
namespace {

using test::inside;

using test::FakeUi;

// No picture pixel can be this grey: it needs x & 0xff = 100 and y & 0xff = 150, and then (x + y)
// & 0xff is 250, not 200. Any grey pixel left inside the pasted area is therefore an error.
constexpr Color kCanvasGrey = rgb(100, 150, 200);

// A started program whose canvas is grey with one history step, and the Line tool chosen.
struct Session {
    // Fills the canvas with grey through the drawing target and records it with one Save, so the
    // history index is 1. A paste should then take it to 2, and undo should restore `before`, a
    // copy taken at that point.
    Session() : app(ui, computeLayout({96, 96})) {
        app.startUp();
        app.dispatch({kLineTool, {}});
        // The fill runs only inside a begin/end drawing pair.
        if (inside(app).drawing.beginDrawing(Target::canvas())) {
            inside(app).drawing.fillRect(0, 0, kPictureSize, kPictureSize, kCanvasGrey);
            inside(app).drawing.endDrawing();
        }
        runHistoryCommand(inside(app).undo, HistoryCommand::Save);
        before = app.canvas();
    }
    FakeUi ui;
    Lumipad app;
    Raster before;
};

// A picture whose every pixel tells where it is; `alpha` (when given) makes it four channels.
Picture makePicture(int width, int height, std::uint8_t (*alpha)(int x, int y) = nullptr) {
    Picture p;
    p.width = width;
    p.height = height;
    p.channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each channel is cast to a byte, so x = 300 is stored as 44; pictureColour repeats
            // this wrap with & 0xff.
            p.pixels.push_back(static_cast<std::uint8_t>(x));
            p.pixels.push_back(static_cast<std::uint8_t>(y));
            p.pixels.push_back(static_cast<std::uint8_t>(x + y));
            if (alpha) p.pixels.push_back(alpha(x, y));
        }
    }
    return p;
}

// The colour makePicture stores at (x, y), ignoring alpha, wrapped to bytes in the same way.
Color pictureColour(int x, int y) { return rgb(x & 0xff, y & 0xff, (x + y) & 0xff); }

// The first canvas pixel that is not `expected(x, y)`, as text; empty when all match.
template <class Expected>
std::string mismatch(const Raster& canvas, Expected expected) {
    for (int y = 0; y < kPictureSize; ++y) {
        for (int x = 0; x < kPictureSize; ++x) {
            if (canvas.pixel(x, y) != expected(x, y)) {
                // 40 bytes hold two ints with brackets and a comma; snprintf never writes past
                // sizeof text.
                char text[40];
                std::snprintf(text, sizeof text, "(%d, %d)", x, y);
                return text;
            }
        }
    }
    return {};
}

// The blend the paste must reproduce, with integer division truncating. For canvas 100, picture 50
// and alpha 128: (100 × 127 + 50 × 128) / 255 = 19100 / 255 = 74. Alpha 0 keeps the canvas, and
// alpha 255 gives the picture.
int blendChannel(int canvas, int picture, int alpha) {
    return (canvas * (255 - alpha) + picture * alpha) / 255;
}

Color blended(Color canvas, Color picture, int alpha) {
    return rgb(blendChannel(red(canvas), red(picture), alpha),
               blendChannel(green(canvas), green(picture), alpha),
               blendChannel(blue(canvas), blue(picture), alpha));
}

// Each case pastes on a fresh grey session. Pixels outside the picture must stay grey, pixels
// inside must match or blend, and the index must become 2 with no message. The tool choice must
// not change, and one undo must bring back the whole previous canvas.
TEST(Paste, DrawsTopLeftUnscaledCutAndBlendedAsOneUndoableStep) {
    // Columns by turns transparent, half transparent and opaque.
    const auto halfClear = [](int x, int) {
        const std::uint8_t alphas[] = {0, 128, 255};
        return alphas[x % 3];
    };
    const struct {
        const char* what;
        Picture picture;
        bool blends;
    } cases[] = {
        {"smaller, opaque", makePicture(30, 20), false},
        {"larger than the picture: cut", makePicture(600, 500), false},
        {"transparent, half and opaque columns", makePicture(90, 40, halfClear), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.app.pastePicture(c.picture);

        // The picture is cut to the canvas: 600 × 500 becomes 480 × 480, so in that case no grey
        // is left.
        const int w = std::min(c.picture.width, kPictureSize);
        const int h = std::min(c.picture.height, kPictureSize);
        EXPECT_EQ(mismatch(s.app.canvas(),
                           [&](int x, int y) {
                               if (x >= w || y >= h) return kCanvasGrey;
                               if (!c.blends) return pictureColour(x, y);
                               return blended(kCanvasGrey, pictureColour(x, y), halfClear(x, y));
                           }),
                  "");
        EXPECT_EQ(inside(s.app).history.index(), 2);
        EXPECT_EQ(s.ui.text(kUndoCounter), "2");
        EXPECT_EQ(inside(s.app).settings.currentTool, kLineTool);
        EXPECT_TRUE(s.ui.toggle(kLineTool));
        EXPECT_TRUE(s.ui.messages.empty());

        // One undo removes the whole paste, proving that it was recorded as a single step.
        s.app.dispatch({kUndoButton, {}});
        EXPECT_EQ(mismatch(s.app.canvas(), [&](int x, int y) { return s.before.pixel(x, y); }), "");
        EXPECT_EQ(s.ui.text(kUndoCounter), "1");
    }
}

TEST(Paste, PngBytesGoThroughThePictureFiles) {
    Session s;
    test::PngFixture png;
    png.width = 2;
    png.height = 1;
    // One row of RGB bytes, three per pixel, for a 2 × 1 image.
    png.rows = {255, 0, 0, 0, 0, 255};  // a red and a blue pixel
    s.app.pastePictureFile(test::makePng(png));
    EXPECT_EQ(s.app.canvas().pixel(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(s.app.canvas().pixel(1, 0), rgb(0, 0, 255));
    // Pixel (2, 0) lies outside the 2 × 1 picture, so it keeps the session grey.
    EXPECT_EQ(s.app.canvas().pixel(2, 0), kCanvasGrey);
    EXPECT_EQ(s.ui.text(kUndoCounter), "2");
}

TEST(Paste, RefusedPicturesChangeNothingAndSaySo) {
    Picture mismatched = makePicture(4, 4);
    // Dropping one byte leaves 47 bytes, while 4 × 4 pixels × 3 channels need 48.
    mismatched.pixels.pop_back();
    // A PNG header 65,535 pixels square: well-formed, and four billion pixels.
    const test::Bytes huge =
        test::concat({test::pngSignature(), test::pngHeader(65535, 65535, 8, PNG_COLOR_TYPE_RGB),
                      test::pngChunk("IDAT", {}), test::pngChunk("IEND", {})});
    const std::string notAPicture = "not a picture";
    const std::string tooLarge = "Cannot paste image: the picture on the clipboard is too large.";
    const std::string unreadable =
        "Cannot paste image: the picture on the clipboard cannot be read.";
    const struct {
        const char* what;
        std::function<void(Lumipad&)> paste;
        // A reference to one of the message strings above; they outlive the cases array.
        const std::string& message;
    } cases[] = {
        {"pixels that do not fill the size", [&](Lumipad& app) { app.pastePicture(mismatched); },
         unreadable},
        {"bytes that are no picture",
         [&](Lumipad& app) {
             // The text's characters are passed as raw bytes, as if they were file contents.
             app.pastePictureFile(std::span(
                 reinterpret_cast<const std::uint8_t*>(notAPicture.data()), notAPicture.size()));
         },
         unreadable},
        {"a header beyond the limits", [&](Lumipad& app) { app.pastePictureFile(huge); }, tooLarge},
        {"refused by the window for its size",
         [](Lumipad& app) { app.refusePaste(PasteRefusal::TooLarge); }, tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        c.paste(s.app);
        // Each refusal shows exactly one message, leaves the canvas as it was and keeps the index
        // at 1.
        EXPECT_EQ(s.ui.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(mismatch(s.app.canvas(), [&](int x, int y) { return s.before.pixel(x, y); }), "");
        EXPECT_EQ(inside(s.app).history.index(), 1);
        EXPECT_EQ(s.ui.text(kUndoCounter), "1");
        s.app.dispatch({kRedoButton, {}});
        EXPECT_EQ(inside(s.app).history.index(), 1) << "nothing was recorded to redo";
    }
}

// The limits seen here: one side may be up to 65535, 16384 × 16384 is allowed but 16385 × 16384 is
// not, and a side of zero or less is refused.
TEST(Paste, SizesAreCheckedAgainstThePictureFileLimits) {
    const struct {
        std::int64_t width, height;
        bool allowed;
    } cases[] = {
        {1, 1, true},          {65535, 1, true}, {65536, 1, false}, {16384, 16384, true},
        {16385, 16384, false}, {0, 10, false},   {10, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pasteSizeAllowed(c.width, c.height), c.allowed) << c.width << " × " << c.height;
    }
}

}  // namespace
}  // namespace lumipad
