#include "drawing/drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "drawing/raster_ops.h"
#include "support/pixels.h"

namespace lumipad {
namespace {

using test::kInk;

// Fixed numbers as a program might use them; the library gives them no meaning.
constexpr ImageId kFilled = 1;
constexpr ImageId kNeverCreated = 0;
constexpr ImageId kAlsoNeverCreated = 3;

class DrawingTest : public testing::Test {
  protected:
    ImageStore images;
    Raster canvas{480, 480};
    std::vector<Rect> shown;
    Drawing drawing{images, canvas, [this](const Rect& changed) { shown.push_back(changed); }};
};

TEST_F(DrawingTest, StartFailsWithNothingOpenedForTargetsWithoutPixels) {
    images.create(kFilled, 26, 26);
    const ImageId handle = images.createHandleCopy(10, 10, Raster(10, 10));
    images.free(handle);
    for (const ImageId missing : {kNullImage, kNeverCreated, kAlsoNeverCreated, handle}) {
        EXPECT_FALSE(drawing.beginDrawing(Target::of(missing))) << missing;
        // With nothing open, a drawing step draws nowhere: not on the canvas, and not on an
        // image opened before.
        drawing.fillRect(0, 0, 480, 480, kInk);
        EXPECT_EQ(canvas.pixel(0, 0), kBlack);
        EXPECT_EQ(images.get(kFilled)->pixel(0, 0), kBlack);
        EXPECT_TRUE(shown.empty());
    }
    ASSERT_TRUE(drawing.beginDrawing(Target::of(kFilled)));
    drawing.fillRect(0, 0, 1, 1, kInk);
    EXPECT_EQ(images.get(kFilled)->pixel(0, 0), kInk) << "the image is the open target";
    drawing.endDrawing();
    // Ended, the image is no longer open.
    drawing.fillRect(1, 0, 1, 1, kInk);
    EXPECT_EQ(images.get(kFilled)->pixel(1, 0), kBlack);
}

TEST_F(DrawingTest, EndingACanvasPairShowsTheUnionOfWhatChanged) {
    ASSERT_TRUE(drawing.beginDrawing(Target::canvas()));
    drawing.fillRect(10, 20, 5, 5, kInk);
    drawing.drawLine(100, 7, 100, 9, kInk);
    drawing.fillCircle(-50, -50, 3, kInk);  // off the canvas: no change
    EXPECT_TRUE(shown.empty()) << "nothing is shown before the pair ends";
    drawing.endDrawing();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (Rect{10, 7, 101, 25}));
    EXPECT_EQ(canvas.pixel(12, 22), kInk);
}

// The operations that take a whole image report what they changed like the others: a restore
// only the rows that differ, a blend the area it covers.
TEST_F(DrawingTest, RestoreAndBlendShowWhatTheyChanged) {
    Raster before(480, 480);
    ASSERT_TRUE(drawing.beginDrawing(Target::canvas()));
    drawing.fillRect(0, 7, 40, 6, kInk);
    drawing.endDrawing();
    ASSERT_TRUE(drawing.beginDrawing(Target::canvas()));
    drawing.restoreImage(before, 0, 0);
    drawing.endDrawing();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (Rect{0, 7, 480, 13}));
    EXPECT_EQ(canvas.pixel(5, 8), kBlack);

    Raster icon(2, 1);
    icon.setPixel(0, 0, kWhite);
    icon.setPixel(1, 0, kWhite);
    const std::vector<std::uint8_t> opacity = {255, 51};
    ASSERT_TRUE(drawing.beginDrawing(Target::canvas()));
    drawing.blendImage(icon, opacity, 3, 4);
    drawing.endDrawing();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], (Rect{3, 4, 5, 5}));
    EXPECT_EQ(canvas.pixel(3, 4), kWhite);
    EXPECT_EQ(canvas.pixel(4, 4), rgb(51, 51, 51));  // 255 × 51 / 255 over black
}

TEST_F(DrawingTest, ImagePairsDoNotShowTheCanvas) {
    images.create(kFilled, 480, 480);
    ASSERT_TRUE(drawing.beginDrawing(Target::of(kFilled)));
    drawing.blitImage(drawing.canvasImage(), 0, 0);
    drawing.endDrawing();
    EXPECT_TRUE(shown.empty());
}

// A copy holds the source's top-left part on black, whether it is made in fresh memory or in the
// memory of a freed image, which still holds that image's pixels.
TEST(ImageStoreCopy, HoldsTheSourceOnBlackInFreshAndInReusedMemory) {
    ImageStore images;
    Raster whole(kPictureSize, kPictureSize);
    fillRect(whole, 0, 0, kPictureSize, kPictureSize, kInk);
    Raster part(100, 80);
    fillRect(part, 0, 0, 100, 80, kInk);
    images.free(images.createHandleCopy(kPictureSize, kPictureSize, whole));
    for (const char* memory : {"reused", "fresh"}) {
        SCOPED_TRACE(memory);
        const Raster* copy = images.get(images.createHandleCopy(kPictureSize, kPictureSize, part));
        ASSERT_NE(copy, nullptr);
        for (const auto& [x, y, color] : {std::tuple{0, 0, kInk},
                                          {99, 79, kInk},
                                          {100, 0, kBlack},
                                          {0, 80, kBlack},
                                          {479, 479, kBlack}}) {
            EXPECT_EQ(copy->pixel(x, y), color) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace lumipad
