// The real program on a private X server, driven as a user would: a stroke saved through the
// Save dialog, saved again over the same file after the overwrite question, and a picture
// loaded through the Load dialog, each checked against the pixels on the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/lumipad_session.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

namespace lumipad::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readBmp24;
using test::readBytes;
using test::writeBmp;

bool fileHolds(const std::string& path, const Raster& expected) {
    if (!fs::exists(path) || fs::file_size(path) != 691254) return false;
    const std::optional<Raster> saved = readBmp24(readBytes(path));
    return saved && difference(*saved, expected).empty();
}

TEST(LoadSave, SavesAStrokeOverwritesAfterYesAndLoadsAPicture) {
    test::TempDir folder;
    ASSERT_FALSE(folder.path().empty());
    for (const char* place : {"home", "config", "cache"}) fs::create_directory(folder / place);
    Session s(folder);
    ASSERT_TRUE(s.start()) << s.errors();

    // A stroke with the Brush, the tool at start, in the white pen.
    ASSERT_TRUE(s.drag({{100, 100}, {150, 125}, {200, 150}, {250, 175}, {300, 200}}));
    ASSERT_TRUE(eventually(
        [&] {
            const std::optional<Raster> c = s.canvas();
            return c && c->pixel(100, 100) == kWhite && c->pixel(300, 200) == kWhite;
        },
        kPatience))
        << "the Brush left no white stroke";
    const Raster stroke = *s.canvas();

    // Saved through the Save dialog under a BMP name: the canvas pixels, bottom row first.
    const std::string bmp = folder / "stroke.bmp";
    ASSERT_TRUE(s.clickSave());
    ASSERT_TRUE(s.confirmDialog("Save Image...", bmp));
    ASSERT_TRUE(eventually([&] { return fileHolds(bmp, stroke) || s.messageShown(); }, kPatience));
    ASSERT_FALSE(s.messageShown()) << "the program reported a failure";
    EXPECT_TRUE(fileHolds(bmp, stroke));

    // A second stroke, saved under the name the dialog proposes: Yes to the question. The Brush
    // stamps where the pointer is reported, and on a busy machine Qt may merge the moves in
    // between into the last one: the press and the last move are always drawn.
    ASSERT_TRUE(s.drag({{50, 400}, {200, 400}, {400, 420}}));
    ASSERT_TRUE(eventually(
        [&] {
            const std::optional<Raster> c = s.canvas();
            return c && c->pixel(50, 400) == kWhite && c->pixel(400, 420) == kWhite;
        },
        kPatience));
    const Raster twoStrokes = *s.canvas();
    ASSERT_TRUE(s.clickSave());
    ASSERT_TRUE(s.confirmDialog("Save Image...", ""));
    ASSERT_TRUE(s.answerQuestionWithReturn()) << "no overwrite question";
    EXPECT_TRUE(eventually([&] { return fileHolds(bmp, twoStrokes); }, kPatience));

    // A picture with known pixels loaded through the Load dialog: top-left, on black.
    auto known = [](int x, int y) { return rgb(x * 2, y * 3, (x + y) % 256); };
    const std::string picture = folder / "known.bmp";
    writeBmp(picture, 120, 80, known);
    ASSERT_TRUE(s.clickLoad());
    ASSERT_TRUE(s.confirmDialog("Load Image...", picture));
    Raster expected(480, 480);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) expected.setPixel(x, y, known(x, y));
    }
    std::string diff = "never captured";
    EXPECT_TRUE(eventually(
        [&] {
            const std::optional<Raster> c = s.canvas();
            diff = c ? difference(*c, expected) : "no capture";
            return diff.empty();
        },
        kPatience))
        << diff;
    EXPECT_FALSE(s.messageShown());

    // Nothing of the dialogs is kept for the next run.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "config")) {
        ADD_FAILURE() << "written: " << entry.path();
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder / "home")) {
        EXPECT_EQ(entry.path().string().find("QtProject"), std::string::npos) << entry.path();
    }

    const std::optional<int> status = s.close();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << s.errors();
}

}  // namespace
}  // namespace lumipad::e2e
