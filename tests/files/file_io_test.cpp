// Reading whole files, and saving without ever losing the file that was there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/picture_bytes.h"
#include "support/saving.h"

namespace lumipad {
namespace {

using test::Bytes;

// If stat fails, info stays zeroed and the mode comes back as 0, which S_ISFIFO reads as not a
// FIFO, so a vanished pipe fails the check below rather than reading garbage.
mode_t modeOf(const std::string& path) {
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info.st_mode;
}

// The ways a save can fail part-way are tried on saveFile (save_failure_test); here, that
// saveImage answers as its save did.
TEST(SaveImage, EachFormatWritesWhatItsEncoderMakesOrLeavesTheOldFile) {
    test::TempDir dir;
    const Raster canvas = test::noiseRaster(480, 480, 11);
    for (SaveFormat format : {SaveFormat::Png, SaveFormat::Jpeg, SaveFormat::Bmp}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string path = dir.file("canvas");
        // The expected bytes come from encodeImage with the same canvas, format and quality 10, so
        // the comparison after the good save holds only if saveImage encodes exactly as the
        // encoder does.
        const Bytes file = *encodeImage(canvas, format, 10);
        // The old file is a 20 x 20 PNG, unlike every new file in size and content, so any partial
        // overwrite shows in the byte comparison.
        const Bytes old = *encodePng(test::noiseRaster(20, 20, 1));
        test::writeBytes(path, old);
        // The disk fills up at the file's last byte.
        EXPECT_FALSE(saveImage(canvas, path, format, 10,
                               test::faultyOutput({.writeFailsAt = file.size() - 1})));
        // A backup or temporary file left beside the target would show as a second name in the
        // listing.
        EXPECT_EQ(test::readBytes(path), old);
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"canvas"});

        // With no faults the same save must succeed and the file must hold exactly the encoder's
        // bytes, whatever format replaced the old PNG.
        ASSERT_TRUE(saveImage(canvas, path, format, 10));
        EXPECT_EQ(test::readBytes(path), file);
        // Only the width is compared after loading, since JPEG at quality 10 does not give back
        // the same pixels.
        const auto back = loadImage(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, 480);
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"canvas"});
    }
}

TEST(SaveImage, TargetsThatCannotBeWrittenFailAndChangeNothing) {
    test::TempDir dir;
    // Both names exist before every case, so each case's listing must be exactly these two;
    // anything a failed save created shows as a third.
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    const Raster canvas(4, 4);
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"empty name", ""},
        {"missing folder", dir.file("missing/picture.png")},
        {"a folder", dir.file("folder")},
        {"a name ending in a slash", dir.file("folder/")},
        {"a FIFO", dir.file("pipe")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(saveImage(canvas, c.path, SaveFormat::Png, 10)) << c.name;
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"folder", "pipe"})) << c.name;
    }
    // After the folder cases the folder is still empty, and the pipe is still a FIFO, not a
    // regular file put in its place.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
    EXPECT_TRUE(S_ISFIFO(modeOf(dir.file("pipe"))));
}

TEST(SaveImage, WriteProtectedFileStaysUnlessWeAreRoot) {
    test::TempDir dir;
    const std::string path = dir.file("locked.bmp");
    const Bytes old{1, 2, 3};
    test::writeBytes(path, old);
    // 0444 leaves no write permission for anyone; an effective user id of 0 ignores it, hence the
    // two branches.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const bool saved = saveImage(Raster(2, 2), path, SaveFormat::Bmp, 10);
    if (::geteuid() == 0) {
        // Root may write anything; then the save really happened and says so.
        EXPECT_TRUE(saved);
        EXPECT_EQ(test::readBytes(path), *encodeBmp(Raster(2, 2)));
    } else {
        EXPECT_FALSE(saved);
        EXPECT_EQ(test::readBytes(path), old);
    }
    // In both branches no backup or temporary file may remain beside the locked file.
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"locked.bmp"});
}

TEST(SaveImage, EncoderFailureNeverTouchesTheDisk) {
    test::TempDir dir;
    const std::string path = dir.file("keep.png");
    test::writeBytes(path, {1, 2});
    // A 0 x 0 raster makes the PNG encoder fail; both an existing target and a new name must be
    // left as they were.
    EXPECT_FALSE(saveImage(Raster(0, 0), path, SaveFormat::Png, 10));
    EXPECT_FALSE(saveImage(Raster(0, 0), dir.file("new.png"), SaveFormat::Png, 10));
    EXPECT_EQ(test::readBytes(path), (Bytes{1, 2}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"keep.png"});
}

TEST(LoadImage, FileOfFourGibibytesFailsWithoutBeingRead) {
    test::TempDir dir;
    const std::string path = dir.file("huge.bmp");
    test::writeBytes(path, *encodeBmp(Raster(2, 2)));
    // Extending the 2 x 2 BMP to 2^32 bytes makes a sparse file whose tail reads as zeros; where
    // the file system cannot do that, truncate fails and the test is skipped.
    if (::truncate(path.c_str(), std::int64_t{1} << 32) != 0)
        GTEST_SKIP() << "no sparse files here";
    // At 4 GiB the size no longer fits in 32 bits, and the load must refuse it.
    EXPECT_FALSE(loadImage(path));
}

// A file cut shorter between its opening and its reading (another program writing it) reads as
// a file cut short: never a crash, never bytes that are not there.
TEST(LoadImage, FileThatShrinksWhileItIsReadIsCutShort) {
    test::TempDir dir;
    const Raster picture = test::noiseRaster(700, 530, 4);
    for (SaveFormat format : {SaveFormat::Png, SaveFormat::Jpeg, SaveFormat::Bmp}) {
        const std::string path = dir.file("shrinking");
        test::writeBytes(path, *encodeImage(picture, format, 10));
        // The file is opened at its full size before it is cut, so the source must cope with a
        // length that no longer matches the file.
        const auto file = ByteSource::openFile(path);
        ASSERT_TRUE(file);
        // Cutting to 1000 bytes leaves each format's header but not its image data, so each of the
        // three must report CutShort.
        ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
        const Decoded decoded = decodeImage(*file);
        EXPECT_EQ(decoded.error(), DecodeError::CutShort) << static_cast<int>(format);
    }
}

}  // namespace
}  // namespace lumipad
