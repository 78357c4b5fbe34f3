// The Load and Save buttons with scripted dialogs and real files in a temporary folder: the
// remembered name, format and filter entry, the written files, the overwrite question, the
// messages, and the canvas and history after a load.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/file_names.h"
#include "app/images.h"
#include "app/layout.h"
#include "app/load_save.h"
#include "app/lumipad.h"
#include "app/undo.h"
#include "files/picture_file.h"
#include "support/fake_ui.h"
#include "support/lumipad_access.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

namespace lumipad {
namespace {

using test::inside;

namespace fs = std::filesystem;
using test::bmpBytes;
using test::FakeUi;
using test::PixelAt;
using test::readBmp24;
using test::readBytes;
using test::TempDir;
using test::writeBmp;
using test::writeBytes;

// Pure primaries, so the blended icon pixels in the load test can be worked out by hand one
// channel at a time.
constexpr Color kRed = rgb(255, 0, 0);
constexpr Color kGreen = rgb(0, 255, 0);
constexpr Color kBlue = rgb(0, 0, 255);

// A started program with a scripted Ui, and a folder of its own for files.
struct Session {
    // The layout is computed for the same dots per inch on both axes. 96 is the unscaled case, and
    // the scaled-canvas test passes 144. startUp runs before any step of a case, so each case
    // starts from the start-up settings and then overwrites them through the test access.
    explicit Session(double dpi = 96) : app(ui, computeLayout({dpi, dpi})) { app.startUp(); }

    // Queues the answer the fake open dialog gives, then presses Load. An empty answer is how the
    // cases stand for a cancelled dialog. The answer has to be queued before the dispatch, because
    // the dialog is asked during it.
    void load(const std::string& answer) {
        ui.openAnswers.push_back(answer);
        app.dispatch({kLoadButton, {}});
    }
    // Queues the save-dialog answer and, only when one is given, the Yes or No for the overwrite
    // question. nullopt queues nothing, for cases where no question is expected. Both are queued
    // before Save is pressed.
    void save(const std::string& answer, std::optional<bool> overwrite = std::nullopt) {
        ui.saveAnswers.push_back(answer);
        if (overwrite) ui.yesNoAnswers.push_back(*overwrite);
        app.dispatch({kSaveButton, {}});
    }
    // Joins the name onto the session's own folder, so every file a case makes or expects lies in
    // a fresh temporary directory.
    std::string at(const std::string& name) const { return dir / name; }
    // Writes each pixel of the kPictureSize square straight into the canvas through the test
    // access, without dispatching anything. This gives a later save known content to compare
    // against.
    void paint(const PixelAt& pixel) {
        for (int y = 0; y < kPictureSize; ++y) {
            for (int x = 0; x < kPictureSize; ++x) inside(app).canvas.setPixel(x, y, pixel(x, y));
        }
    }
    // Each test calls this after a load or save to check that the scratch image is gone again,
    // after failures and cancels as well.
    bool scratchFreed() const { return !inside(app).images.exists(kScratchImage); }

    // Declared first, so it is destroyed last and the folder with its files outlives the program.
    TempDir dir;
    // Must come before app, which is constructed with a reference to it, because members are
    // initialised in declaration order.
    FakeUi ui;
    Lumipad app;
};

// A colourful canvas whose every pixel differs from its neighbours.
Color pattern(int x, int y) { return rgb(x % 256, y % 256, (x * 7 + y * 3) % 256); }

// The first pixel of `raster` in the top-left `size` square that is not `expected`, as text;
// empty when all match.
std::string mismatch(const Raster& raster, const PixelAt& expected, int size = kPictureSize) {
    // A raster smaller than the compared square is reported as text instead of being read.
    if (raster.width() < size || raster.height() < size) return "raster too small";
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Scans row by row, so the reported pixel is the top-most, then left-most, difference.
            // Colours print as six hex digits, e.g. "(3, 0) is ff0000, expected 00ff00".
            if (raster.pixel(x, y) != expected(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is %06x, expected %06x", x, y,
                              raster.pixel(x, y), expected(x, y));
                return text;
            }
        }
    }
    // An empty string means every pixel matched, and the tests compare against "".
    return {};
}

// What a path on disk turns out to be, judged by its first bytes and not its name. This lets a
// test tell that a file named .gif holds PNG data.
enum class FileKind { Missing, Folder, Empty, Png, Jpeg, Bmp, Other };

std::ostream& operator<<(std::ostream& out, FileKind kind) {
    // The enumerator value indexes this array, so the order must match the enum. It only gives
    // readable names in gtest failure output.
    const char* names[] = {"missing", "folder", "empty", "PNG", "JPEG", "BMP", "other"};
    return out << names[static_cast<int>(kind)];
}

// Folder is checked before existence. fs::exists follows symbolic links, so a link whose target is
// missing counts as Missing.
FileKind kindOf(const std::string& path) {
    if (fs::is_directory(path)) return FileKind::Folder;
    if (!fs::exists(path)) return FileKind::Missing;
    const std::vector<std::uint8_t> b = readBytes(path);
    if (b.empty()) return FileKind::Empty;
    // Recognised by the first four bytes of the PNG signature: 0x89 followed by the letters P, N
    // and G.
    if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
        return FileKind::Png;
    }
    // A JPEG file opens with the bytes FF D8 FF.
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return FileKind::Jpeg;
    // Only the two-letter BM tag is checked, so any file starting with it counts as Bmp, however
    // short its body.
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return FileKind::Bmp;
    return FileKind::Other;
}

// Writes the characters as raw bytes. It is used for files that are not pictures and, with "", for
// empty files.
void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// An RGBA PNG, top row first, four bytes a pixel.
void writeRgbaPng(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rgba) {
    // Each group of four bytes in rgba is one pixel's red, green, blue and alpha, so a 3 × 1
    // picture takes twelve bytes.
    writeBytes(
        path,
        test::makePng(
            {.width = width, .height = height, .colorType = PNG_COLOR_TYPE_RGBA, .rows = rgba}));
}

// An icon file with one 32-bit entry carrying its own alpha; pixels top row first.
struct IconPixel {
    Color color;
    // 0 is fully transparent and 255 fully opaque, as the worked values in the blending case show.
    std::uint8_t alpha;
};
std::vector<std::uint8_t> iconBytes(int width, int height, const std::vector<IconPixel>& pixels) {
    // The pixel rows are stored bottom row first in blue, green, red, alpha order, so y walks
    // downwards while the caller's list is top row first.
    std::vector<std::uint8_t> rows;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            // Indexes the caller's top-row-first list: in a 2 × 2 icon, pixel (1, 0) is entry 1
            // and (0, 1) is entry 2.
            const IconPixel& p = pixels[static_cast<std::size_t>(y * width + x)];
            rows.push_back(static_cast<std::uint8_t>(blue(p.color)));
            rows.push_back(static_cast<std::uint8_t>(green(p.color)));
            rows.push_back(static_cast<std::uint8_t>(red(p.color)));
            rows.push_back(p.alpha);
        }
    }
    // The mask has one bit per pixel, with each row padded to a multiple of four bytes. A width of
    // 2 gives (2 + 31) / 32 × 4 = 4 bytes per row. Every bit is left zero.
    const std::size_t maskRow = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::vector<std::uint8_t> mask(maskRow * static_cast<std::size_t>(height), 0);
    // The icon entry holds width and height in one byte each, hence the narrowing casts. There is
    // a single 32-bit entry.
    return test::makeIcon({{.width = static_cast<std::uint8_t>(width),
                            .height = static_cast<std::uint8_t>(height),
                            .bitsPerPixel = 32,
                            .image = test::iconBitmap(width, height, 32, {}, rows, mask)}});
}

TEST(LoadSave, TheExtensionOfTheNameDecidesFormatAndFilterEntry) {
    const struct {
        const char* name;
        const char* extension;
        SaveFormat format;
        std::int64_t filterIndex;
    } cases[] = {
        {"sketch.PNG", "PNG", SaveFormat::Png, 0},
        {"my picture.jpeg", "jpeg", SaveFormat::Jpeg, 1},
        {"/home/u/photo.JPG", "JPG", SaveFormat::Jpeg, 1},
        {"photo.Jpeg", "Jpeg", SaveFormat::Jpeg, 1},
        {"scan.bmp", "bmp", SaveFormat::Bmp, 2},
        {"sketch", "", SaveFormat::Png, 0},
        {"sketch.", "", SaveFormat::Png, 0},
        {"archive.tar gz", "", SaveFormat::Png, 0},
        {"archive.tar.gz", "gz", SaveFormat::Png, 0},
        {"photos.old/sketch", "", SaveFormat::Png, 0},
        {"photos.old\\sketch", "", SaveFormat::Png, 0},
        {".jpg", "", SaveFormat::Png, 0},
        {"pics/.jpg", "", SaveFormat::Png, 0},
        {"pics\\.bmp", "", SaveFormat::Png, 0},
        {"a..bmp", "bmp", SaveFormat::Bmp, 2},
        {"\"quoted.jpg\"", "jpg", SaveFormat::Jpeg, 1},
        {"odd.bm\"p", "bm", SaveFormat::Png, 0},
        {"x.jpe", "jpe", SaveFormat::Png, 0},
        {"x.jfif", "jfif", SaveFormat::Png, 0},
        {"x.GIF", "GIF", SaveFormat::Png, 0},
        {"", "", SaveFormat::Png, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table shows that the extension is the text after the last dot of the last path part.
        // A leading dot of that part does not count, a space makes the extension empty, and a
        // quote ends it, so "odd.bm\"p" gives "bm".
        EXPECT_EQ(extensionOf(c.name), c.extension);
        Session s;
        inside(s.app).settings.file.saveFormat = SaveFormat::Bmp;  // overwritten whatever the name
        // Starts from the BMP entry, so every row that expects index 0 shows the value really was
        // rewritten.
        inside(s.app).settings.file.filterIndex = 2;
        inside(s.app).settings.file.fileName = c.name;
        // Only png, jpg, jpeg and bmp, in any letter case, choose a format: PNG is filter entry 0,
        // JPEG entry 1 and BMP entry 2. The extensions jpe, jfif and gif, and an empty one, fall
        // back to PNG at entry 0.
        formatFromExtension(inside(s.app).settings.file);
        EXPECT_EQ(inside(s.app).settings.file.saveFormat, c.format);
        EXPECT_EQ(inside(s.app).settings.file.filterIndex, c.filterIndex);
    }
}

// Each case starts from a remembered name, format and filter entry, opens one dialog and checks
// what the dialog was offered and what is remembered afterwards. Names are in the session's
// folder, except the empty one and the default "Lumipad.png", which has no folder.
TEST(LoadSave, NameFormatAndFilterEntryFollowEveryDialog) {
    // SaveWithoutScratch is a save during which the images store's create gate refuses every
    // request.
    enum class Act { Load, Save, SaveWithoutScratch };
    struct Remembered {
        const char* name;
        SaveFormat format;
        std::int64_t filterIndex;
    };
    const struct {
        const char* what;
        Remembered before;
        Act act;
        const char* answer;
        std::optional<bool> overwrite;  // the answer to the question, when one is expected
        const char* proposed;           // the initial name the dialog got
        std::int64_t proposedFilter;
        Remembered after;
        const char* message;  // "Cannot load image: " or "Cannot save image: ", or none
        const char* file;     // a file to look at afterwards, or none
        FileKind fileKind;
    } cases[] = {
        {.what = "load cancelled",
         .before = {.name = "Lumipad.png", .format = SaveFormat::Png, .filterIndex = 0},
         .act = Act::Load,
         .answer = "",
         .overwrite = {},
         .proposed = "Lumipad.png",
         .proposedFilter = 0,
         .after = {.name = "", .format = SaveFormat::Png, .filterIndex = 0},
         .message = "",
         .file = "",
         .fileKind = FileKind::Missing},
        {.what = "save after a cancel",
         .before = {.name = "", .format = SaveFormat::Png, .filterIndex = 0},
         .act = Act::Save,
         .answer = "photo.jpg",
         .overwrite = {},
         .proposed = "Lumipad.png",
         .proposedFilter = 0,
         .after = {.name = "photo.jpg", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .message = "",
         .file = "photo.jpg",
         .fileKind = FileKind::Jpeg},
        {.what = "load of a file that is not a picture",
         .before = {.name = "photo.jpg", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .act = Act::Load,
         .answer = "notes.png",
         .overwrite = {},
         .proposed = "photo.jpg",
         .proposedFilter = 1,
         .after = {.name = "notes.png", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .message = "Cannot load image: ",
         .file = "",
         .fileKind = FileKind::Missing},
        {.what = "save stopped by No",
         .before = {.name = "notes.png", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .act = Act::Save,
         .answer = "shot.bmp",
         .overwrite = false,
         .proposed = "notes.png",
         .proposedFilter = 1,
         .after = {.name = "shot.bmp", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .message = "",
         .file = "shot.bmp",
         .fileKind = FileKind::Empty},
        {.what = "load",
         .before = {.name = "shot.bmp", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .act = Act::Load,
         .answer = "tiles.bmp",
         .overwrite = {},
         .proposed = "shot.bmp",
         .proposedFilter = 1,
         .after = {.name = "tiles.bmp", .format = SaveFormat::Bmp, .filterIndex = 2},
         .message = "",
         .file = "",
         .fileKind = FileKind::Missing},
        {.what = "save without a scratch image",
         .before = {.name = "tiles.bmp", .format = SaveFormat::Bmp, .filterIndex = 2},
         .act = Act::SaveWithoutScratch,
         .answer = "later.png",
         .overwrite = {},
         .proposed = "tiles.bmp",
         .proposedFilter = 2,
         .after = {.name = "later.png", .format = SaveFormat::Bmp, .filterIndex = 2},
         .message = "",
         .file = "later.png",
         .fileKind = FileKind::Missing},
        {.what = "write failed",
         .before = {.name = "later.png", .format = SaveFormat::Bmp, .filterIndex = 2},
         .act = Act::Save,
         .answer = "gone/x.jpeg",
         .overwrite = {},
         .proposed = "later.png",
         .proposedFilter = 2,
         .after = {.name = "gone/x.jpeg", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .message = "Cannot save image: ",
         .file = "gone",
         .fileKind = FileKind::Missing},
        {.what = "save cancelled",
         .before = {.name = "gone/x.jpeg", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .act = Act::Save,
         .answer = "",
         .overwrite = {},
         .proposed = "gone/x.jpeg",
         .proposedFilter = 1,
         .after = {.name = "", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .message = "",
         .file = "",
         .fileKind = FileKind::Missing},
        {.what = "save written",
         .before = {.name = "", .format = SaveFormat::Jpeg, .filterIndex = 1},
         .act = Act::Save,
         .answer = "again",
         .overwrite = {},
         .proposed = "Lumipad.png",
         .proposedFilter = 0,
         .after = {.name = "again.png", .format = SaveFormat::Png, .filterIndex = 0},
         .message = "",
         .file = "again.png",
         .fileKind = FileKind::Png},
    };
    // The rows form a chain in which each before equals the previous row's after. Still, every row
    // runs on a fresh session, so one row's outcome never feeds the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        // Fixture files present in every row: a real 4 × 4 BMP, a text file under a .png name, and
        // an empty file under a .bmp name.
        writeBmp(s.at("tiles.bmp"), 4, 4, pattern);
        writeText(s.at("notes.png"), "not a picture");
        writeText(s.at("shot.bmp"), "");
        // Table names are relative. This maps them into the folder, except the empty name and the
        // bare default, which the program uses as they are.
        const auto in = [&s](const std::string& name) {
            return name.empty() || name == "Lumipad.png" ? name : s.at(name);
        };
        // Sets the remembered state directly, so each row exercises exactly one dialog.
        inside(s.app).settings.file.fileName = in(c.before.name);
        inside(s.app).settings.file.saveFormat = c.before.format;
        inside(s.app).settings.file.filterIndex = c.before.filterIndex;

        if (c.act == Act::Load) {
            s.load(in(c.answer));
        } else {
            if (c.act == Act::SaveWithoutScratch)
                inside(s.app).images.setCreateGate([](int, int) { return false; });
            s.save(in(c.answer), c.overwrite);
            // Reset before the checks, so the store creates images normally again.
            inside(s.app).images.setCreateGate(nullptr);
        }
        const FileDialogRequest& request =
            c.act == Act::Load ? s.ui.openRequests.back() : s.ui.saveRequests.back();
        EXPECT_EQ(request.title, c.act == Act::Load ? "Load Image..." : "Save Image...");
        // An empty remembered name makes the dialog propose "Lumipad.png" at filter entry 0
        // whatever format is remembered; the "save written" row shows this with JPEG remembered.
        EXPECT_EQ(request.initialName, in(c.proposed));
        EXPECT_EQ(request.filter, kFileTypeFilter);
        EXPECT_EQ(request.filterIndex, c.proposedFilter);

        // Across the rows, a cancel clears the name but keeps format and entry. A failed load or a
        // No keeps the new name with the old format. A load, or a save that gets as far as
        // writing, sets both from the new name, and "again" gains ".png".
        EXPECT_EQ(inside(s.app).settings.file.fileName, in(c.after.name));
        EXPECT_EQ(inside(s.app).settings.file.saveFormat, c.after.format);
        EXPECT_EQ(inside(s.app).settings.file.filterIndex, c.after.filterIndex);
        EXPECT_EQ(s.ui.questions.size(), c.overwrite ? 1u : 0u);
        // ASSERT and not EXPECT, so back() below is never called on an empty list.
        ASSERT_EQ(s.ui.messages.size(), *c.message == '\0' ? 0u : 1u);
        if (*c.message != '\0') {
            // The message is the fixed prefix followed by the full remembered name.
            EXPECT_EQ(s.ui.messages.back(), c.message + in(c.after.name));
        }
        EXPECT_TRUE(s.scratchFreed());
        if (*c.file != '\0') {
            // In "save stopped by No", shot.bmp is still empty. In "write failed", no folder named
            // gone has been created.
            EXPECT_EQ(kindOf(s.at(c.file)), c.fileKind);
        }
    }
}

TEST(LoadSave, TheWrittenFormatFollowsTheTypedNameNotTheFilterEntry) {
    const struct {
        const char* typed;
        const char* preselectedBy;  // a name whose extension preselects the filter entry
        std::int64_t preselected;
        const char* written;
        FileKind kind;
        std::int64_t nextFilter;
    } cases[] = {
        {.typed = "sketch",
         .preselectedBy = "Lumipad.png",
         .preselected = 0,
         .written = "sketch.png",
         .kind = FileKind::Png,
         .nextFilter = 0},
        {.typed = "sketch.gif",
         .preselectedBy = "Lumipad.png",
         .preselected = 0,
         .written = "sketch.gif",
         .kind = FileKind::Png,
         .nextFilter = 0},
        {.typed = "sketch.JPEG",
         .preselectedBy = "Lumipad.png",
         .preselected = 0,
         .written = "sketch.JPEG",
         .kind = FileKind::Jpeg,
         .nextFilter = 1},
        {.typed = "sketch",
         .preselectedBy = "old.bmp",
         .preselected = 2,
         .written = "sketch.png",
         .kind = FileKind::Png,
         .nextFilter = 0},
        {.typed = "sketch.",
         .preselectedBy = "Lumipad.png",
         .preselected = 0,
         .written = "sketch..png",
         .kind = FileKind::Png,
         .nextFilter = 0},
        {.typed = "sketch.bmp",
         .preselectedBy = "old.jpg",
         .preselected = 1,
         .written = "sketch.bmp",
         .kind = FileKind::Bmp,
         .nextFilter = 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Session s;
        s.paint(pattern);
        // The remembered name only preselects the filter entry the dialog offers. The typed name
        // alone decides what is written.
        inside(s.app).settings.file.fileName = s.at(c.preselectedBy);
        formatFromExtension(inside(s.app).settings.file);
        // No overwrite answer is queued, because the folder holds no file of the written name.
        s.save(s.at(c.typed));

        EXPECT_EQ(s.ui.saveRequests.back().filterIndex, c.preselected);
        EXPECT_TRUE(s.ui.questions.empty());
        EXPECT_TRUE(s.ui.messages.empty());
        // A name without an extension gets ".png" appended. This includes "sketch.", whose
        // extension is empty, giving "sketch..png". An unknown extension such as .gif is kept, but
        // the file is written as PNG.
        EXPECT_EQ(inside(s.app).settings.file.fileName, s.at(c.written));
        EXPECT_EQ(inside(s.app).settings.file.filterIndex, c.nextFilter);
        EXPECT_EQ(kindOf(s.at(c.written)), c.kind);
        // Nothing but the one file.
        EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.path()), fs::directory_iterator()), 1);
        EXPECT_TRUE(s.scratchFreed());

        // The file holds the canvas (JPEG is lossy; its own tests live with the codecs).
        if (c.kind == FileKind::Bmp) {
            const std::vector<std::uint8_t> bytes = readBytes(s.at(c.written));
            // 54 header bytes plus 691200 bytes of pixel rows, laid out as in bmpBytes for the
            // kPictureSize square.
            EXPECT_EQ(bytes.size(), 691254u);
            const std::optional<Raster> saved = readBmp24(bytes);
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(saved->width(), kPictureSize);
            EXPECT_EQ(saved->height(), kPictureSize);
            EXPECT_EQ(mismatch(*saved, pattern), "");
        } else if (c.kind == FileKind::Png) {
            // Read back with the program's loader. The decoded pixels are three bytes each, red
            // first, rows top to bottom, which the index (y × kPictureSize + x) × 3 follows.
            const Decoded saved = loadImage(s.at(c.written));
            ASSERT_TRUE(saved.has_value());
            ASSERT_EQ(saved->width, kPictureSize);
            ASSERT_EQ(saved->height, kPictureSize);
            ASSERT_EQ(saved->channels, 3);
            Raster pixels(kPictureSize, kPictureSize);
            for (int y = 0; y < kPictureSize; ++y) {
                for (int x = 0; x < kPictureSize; ++x) {
                    const std::uint8_t* p = &saved->pixels[(y * kPictureSize + x) * 3u];
                    pixels.setPixel(x, y, rgb(p[0], p[1], p[2]));
                }
            }
            EXPECT_EQ(mismatch(pixels, pattern), "");
        }
    }
}

TEST(LoadSave, AnExistingEntryIsOverwrittenOnlyAfterYes) {
    enum class Entry { EmptyFile, Folder, DanglingLink, None };
    const struct {
        const char* what;
        Entry entry;
        const char* entryName;
        const char* typed;
        std::optional<bool> answer;  // nullopt: no question expected
        const char* asked;           // the name the question and the message give
        bool failureMessage;
        FileKind after;  // of `asked`
    } cases[] = {
        {.what = "empty file, No",
         .entry = Entry::EmptyFile,
         .entryName = "empty.bmp",
         .typed = "empty.bmp",
         .answer = false,
         .asked = "empty.bmp",
         .failureMessage = false,
         .after = FileKind::Empty},
        {.what = "empty file, Yes",
         .entry = Entry::EmptyFile,
         .entryName = "empty.bmp",
         .typed = "empty.bmp",
         .answer = true,
         .asked = "empty.bmp",
         .failureMessage = false,
         .after = FileKind::Bmp},
        {.what = "folder, Yes",
         .entry = Entry::Folder,
         .entryName = "shots.png",
         .typed = "shots.png",
         .answer = true,
         .asked = "shots.png",
         .failureMessage = true,
         .after = FileKind::Folder},
        {.what = "folder, No",
         .entry = Entry::Folder,
         .entryName = "shots.png",
         .typed = "shots.png",
         .answer = false,
         .asked = "shots.png",
         .failureMessage = false,
         .after = FileKind::Folder},
        {.what = "link to nowhere, No",
         .entry = Entry::DanglingLink,
         .entryName = "link.png",
         .typed = "link.png",
         .answer = false,
         .asked = "link.png",
         .failureMessage = false,
         .after = FileKind::Missing},
        {.what = "the name with .png added exists",
         .entry = Entry::EmptyFile,
         .entryName = "sketch.png",
         .typed = "sketch",
         .answer = false,
         .asked = "sketch.png",
         .failureMessage = false,
         .after = FileKind::Empty},
        {.what = "only the name without .png exists",
         .entry = Entry::EmptyFile,
         .entryName = "plain",
         .typed = "plain",
         .answer = std::nullopt,
         .asked = "plain.png",
         .failureMessage = false,
         .after = FileKind::Png},
        {.what = "folder of the name missing",
         .entry = Entry::None,
         .entryName = "",
         .typed = "gone/x.png",
         .answer = std::nullopt,
         .asked = "gone/x.png",
         .failureMessage = true,
         .after = FileKind::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.paint(pattern);
        // For Entry::None, entryName is empty and this path is never used.
        const std::string entry = s.at(c.entryName);
        switch (c.entry) {
            case Entry::EmptyFile:
                writeText(entry, "");
                break;
            case Entry::Folder:
                fs::create_directory(entry);
                break;
            case Entry::DanglingLink:
                // create_symlink takes the target first: link.png points at nowhere.png, which
                // never exists.
                fs::create_symlink(s.at("nowhere.png"), entry);
                break;
            case Entry::None:
                break;
        }
        // c.answer doubles as the queued reply. nullopt queues none, because no question should be
        // asked.
        s.save(s.at(c.typed), c.answer);

        // The question and the message name the path after ".png" is added, so typing "sketch"
        // asks about sketch.png.
        const std::string asked = s.at(c.asked);
        if (c.answer) {
            EXPECT_EQ(s.ui.questions, std::vector<std::string>{"Overwrite this file? " + asked});
        } else {
            EXPECT_TRUE(s.ui.questions.empty());
        }
        if (c.failureMessage) {
            // A folder answered with Yes and a missing parent folder both end in this message. A
            // No ends silently.
            EXPECT_EQ(s.ui.messages, std::vector<std::string>{"Cannot save image: " + asked});
        } else {
            EXPECT_TRUE(s.ui.messages.empty());
        }
        // After No the entry is untouched, and after Yes an empty file now holds a BMP. For
        // "plain", which exists, no question is asked and plain.png is written beside it.
        EXPECT_EQ(kindOf(asked), c.after);
        // Stopped by No: the format and filter entry stay those of the previous name.
        if (c.answer == false) {
            EXPECT_EQ(inside(s.app).settings.file.filterIndex, 0);
        }
        EXPECT_TRUE(s.scratchFreed());

        switch (c.entry) {
            case Entry::EmptyFile:
                EXPECT_TRUE(fs::exists(entry));
                break;
            case Entry::Folder:
                // The folder is neither replaced nor filled.
                EXPECT_TRUE(fs::is_empty(entry));
                break;
            case Entry::DanglingLink:
                EXPECT_TRUE(fs::is_symlink(entry));
                // Answering No must not create the link's target through the link.
                EXPECT_FALSE(fs::exists(s.at("nowhere.png")));
                break;
            case Entry::None:
                // The missing parent folder is not created by the attempt.
                EXPECT_FALSE(fs::exists(s.at("gone")));
                break;
        }
    }
}

TEST(LoadSave, AFailedLoadChangesNothingButTheName) {
    const struct {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"not a picture", "notes.png", [](const std::string& p) { writeText(p, "hello"); }},
        {"empty file", "empty.jpg", [](const std::string& p) { writeText(p, ""); }},
        {"BMP cut short", "cut.bmp",
         [](const std::string& p) {
             // 8 × 8 pixels make 24-byte rows, so 192 bytes of data follow the 54-byte header, 246
             // bytes in all. Cutting 10 bytes leaves the header promising more than the file
             // holds.
             std::vector<std::uint8_t> bytes = bmpBytes(8, 8, pattern);
             bytes.resize(bytes.size() - 10);
             writeBytes(p, bytes);
         }},
        {"no such file", "ghost.bmp", [](const std::string&) {}},
        {"a folder", "folder.png", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        // Some history, a tool and a picture that must all survive.
        s.app.dispatch({kBoxTool, {}});
        s.paint(pattern);
        // Two saves move the history index to 2, which the undo counter then shows as "2".
        runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
        runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
        // A JPEG name, so the checks can tell that the format did not follow the failed name:
        // notes.png still leaves JPEG at entry 1.
        inside(s.app).settings.file.fileName = s.at("before.jpg");
        formatFromExtension(inside(s.app).settings.file);
        const Raster canvas = s.app.canvas();
        const auto toggles = s.ui.toggles;
        // The ids in the first three history slots are compared by value afterwards, so a slot
        // given a different image would fail.
        const ImageId slots[] = {inside(s.app).history.slot(0), inside(s.app).history.slot(1),
                                 inside(s.app).history.slot(2)};

        c.make(s.at(c.name));
        s.load(s.at(c.name));

        EXPECT_EQ(s.ui.messages, std::vector<std::string>{"Cannot load image: " + s.at(c.name)});
        EXPECT_EQ(inside(s.app).settings.file.fileName, s.at(c.name));
        EXPECT_EQ(inside(s.app).settings.file.saveFormat, SaveFormat::Jpeg);
        EXPECT_EQ(inside(s.app).settings.file.filterIndex, 1);
        EXPECT_EQ(mismatch(s.app.canvas(), [&](int x, int y) { return canvas.pixel(x, y); }), "");
        EXPECT_EQ(inside(s.app).settings.currentTool, kBoxTool);
        EXPECT_EQ(s.ui.toggles, toggles);
        EXPECT_EQ(inside(s.app).history.index(), 2);
        EXPECT_EQ(s.ui.text(kUndoCounter), "2");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(inside(s.app).history.slot(i), slots[i]) << i;
        EXPECT_TRUE(s.scratchFreed());

        // The next dialog proposes the name that failed.
        s.save("");
        // A cancelled save dialog reveals the proposed name, which is the failed one, and writes
        // nothing.
        EXPECT_EQ(s.ui.saveRequests.back().initialName, s.at(c.name));
    }
}

TEST(LoadSave, ALoadedPictureCoversTheTopLeftOfTheBackgroundUnscaled) {
    // Channels stay within 0–255 for the 100 × 50 picture: x × 2 reaches 198 and y × 5 reaches
    // 245.
    auto small = [](int x, int y) { return rgb(x * 2, y * 5, 200); };
    const struct {
        const char* what;
        const char* name;
        Color background;
        std::function<void(const std::string&)> make;
        PixelAt expected;
        SaveFormat format;
    } cases[] = {
        {.what = "100 x 50 picture on red",
         .name = "small.bmp",
         .background = kRed,
         .make = [&](const std::string& p) { writeBmp(p, 100, 50, small); },
         .expected = [&](int x, int y) { return x < 100 && y < 50 ? small(x, y) : kRed; },
         .format = SaveFormat::Bmp},
        {.what = "1000 x 1000 picture cropped",
         .name = "big.bmp",
         .background = kRed,
         .make = [](const std::string& p) { writeBmp(p, 1000, 1000, pattern); },
         .expected = pattern,
         .format = SaveFormat::Bmp},
        {.what = "PNG named .jpg",
         .name = "picture.jpg",
         .background = kBlue,
         .make =
             [&](const std::string& p) {
                 // A 3 × 2 raster filled left to right and top to bottom, so i = 4 is pixel (1,
                 // 1).
                 Raster r(3, 2);
                 for (int i = 0; i < 6; ++i) r.setPixel(i % 3, i / 3, small(i % 3, i / 3));
                 // Written as PNG under a .jpg name. The load goes by content, while the
                 // remembered format, JPEG, follows the name.
                 ASSERT_TRUE(saveImage(r, p, SaveFormat::Png, 10));
             },
         .expected = [&](int x, int y) { return x < 3 && y < 2 ? small(x, y) : kBlue; },
         .format = SaveFormat::Jpeg},
        // Transparent pixels show the colours the file stores for them.
        {.what = "PNG with a transparent area",
         .name = "clear.png",
         .background = kRed,
         .make =
             [](const std::string& p) {
                 // The first two pixels have alpha 0 and the third alpha 255, yet all three stored
                 // colours are expected on the canvas and none of the background.
                 writeRgbaPng(p, 3, 1, {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 255});
             },
         .expected =
             [](int x, int y) {
                 const Color row[] = {rgb(10, 20, 30), rgb(40, 50, 60), rgb(70, 80, 90)};
                 return y == 0 && x < 3 ? row[x] : kRed;
             },
         .format = SaveFormat::Png},
        // The one picture drawn with its opacity: (background × (255 − a) + icon × a) / 255.
        {.what = "icon blended over the background",
         .name = "badge.ico",
         .background = kRed,
         .make =
             [](const std::string& p) {
                 // Four pixels, top row first: opaque blue, fully transparent blue, blue at 128
                 // and green at 64, all over red.
                 writeBytes(
                     p, iconBytes(2, 2, {{kBlue, 255}, {kBlue, 0}, {kBlue, 128}, {kGreen, 64}}));
             },
         .expected =
             [](int x, int y) {
                 // Worked through the formula over red: alpha 128 gives red 255 × 127 / 255 = 127
                 // and blue 255 × 128 / 255 = 128. Green at 64 gives red 191 and green 64. Alpha 0
                 // leaves plain red.
                 const Color icon[] = {kBlue, kRed, rgb(127, 0, 128), rgb(191, 64, 0)};
                 return x < 2 && y < 2 ? icon[y * 2 + x] : kRed;
             },
         .format = SaveFormat::Png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        // Set before the load, which shows this colour wherever the picture does not reach.
        inside(s.app).settings.backgroundColor = c.background;
        c.make(s.at(c.name));
        s.load(s.at(c.name));

        EXPECT_TRUE(s.ui.messages.empty());
        EXPECT_EQ(mismatch(s.app.canvas(), c.expected), "");
        EXPECT_EQ(inside(s.app).settings.file.fileName, s.at(c.name));
        // The format follows the name's extension, not the file's content.
        EXPECT_EQ(inside(s.app).settings.file.saveFormat, c.format);
        EXPECT_TRUE(s.scratchFreed());
    }
}

TEST(LoadSave, AfterALoadNoToolIsSelectedAndTheHistoryStartsFromThePicture) {
    Session s;
    writeBmp(s.at("tiles.bmp"), 8, 8, pattern);
    s.app.dispatch({kBoxTool, {}});
    runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
    runHistoryCommand(inside(s.app).undo, HistoryCommand::Save);
    runHistoryCommand(inside(s.app).undo, HistoryCommand::Undo);  // leaves a redo tail too

    s.load(s.at("tiles.bmp"));
    const Raster loaded = s.app.canvas();
    const PixelAt same = [&](int x, int y) { return loaded.pixel(x, y); };
    // ASSERT first, so a load that did nothing stops here. (7, 7) is the last pixel of the 8 × 8
    // tile.
    ASSERT_EQ(loaded.pixel(7, 7), pattern(7, 7));

    // Tool 0 means no tool is selected.
    EXPECT_EQ(inside(s.app).settings.currentTool, 0);
    for (int tool = kFirstTool; tool <= kLastTool; ++tool) EXPECT_FALSE(s.ui.toggle(tool));
    EXPECT_EQ(s.ui.text(kUndoCounter), "0");
    EXPECT_EQ(inside(s.app).history.index(), 0);
    // Slot 0 holds a copy of the loaded picture. The earlier history and the redo tail are
    // dropped, leaving slots 1 and 2 empty.
    ASSERT_TRUE(inside(s.app).images.exists(inside(s.app).history.slot(0)));
    EXPECT_EQ(mismatch(*inside(s.app).images.get(inside(s.app).history.slot(0)), same), "");
    for (int i = 1; i < 3; ++i) EXPECT_EQ(inside(s.app).history.slot(i), kNullImage) << i;

    // With nothing to undo or redo, both presses leave the counter at 0 and the canvas as loaded.
    s.app.dispatch({kUndoButton, {}});
    s.app.dispatch({kRedoButton, {}});
    EXPECT_EQ(s.ui.text(kUndoCounter), "0");
    EXPECT_EQ(mismatch(s.app.canvas(), same), "");
}

TEST(LoadSave, ANamedFileLoadsExactlyAsWhenChosenInTheDialog) {
    // Two RGBA pixels, the second one fully transparent.
    const std::vector<std::uint8_t> twoPixels = {1, 2, 3, 255, 4, 5, 6, 0};
    const struct {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a BMP", "small.bmp", [](const std::string& p) { writeBmp(p, 40, 30, pattern); }},
        {"a PNG under a JPEG name", "png.jpg",
         [&](const std::string& p) { writeRgbaPng(p, 2, 1, twoPixels); }},
        {"not a picture", "notes.bmp", [](const std::string& p) { writeText(p, "hello"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session byDialog, byName;
        // Both sessions are prepared alike, so any difference after loading comes only from how
        // the file was given.
        for (Session* s : {&byDialog, &byName}) {
            s->app.dispatch({kBoxTool, {}});
            s->paint(pattern);
            runHistoryCommand(inside(s->app).undo, HistoryCommand::Save);
            // A cancelled dialog leaves no name: the defaults come back before the new one.
            s->save("");
            c.make(s->at(c.name));
        }
        byDialog.load(byDialog.at(c.name));
        // Loads the named file without any dialog. Each observable result is then compared with
        // the dialog path.
        byName.app.loadPictureFile(byName.at(c.name));

        const Raster& expected = byDialog.app.canvas();
        EXPECT_EQ(mismatch(byName.app.canvas(), [&](int x, int y) { return expected.pixel(x, y); }),
                  "");
        EXPECT_EQ(inside(byName.app).settings.file.fileName, byName.at(c.name));
        EXPECT_EQ(inside(byName.app).settings.file.saveFormat,
                  inside(byDialog.app).settings.file.saveFormat);
        EXPECT_EQ(inside(byName.app).settings.file.filterIndex,
                  inside(byDialog.app).settings.file.filterIndex);
        EXPECT_EQ(inside(byName.app).settings.currentTool,
                  inside(byDialog.app).settings.currentTool);
        EXPECT_EQ(byName.ui.toggles, byDialog.ui.toggles);
        EXPECT_EQ(byName.ui.text(kUndoCounter), byDialog.ui.text(kUndoCounter));
        // ASSERT so that a missing message stops the case before messages[0] is read.
        ASSERT_EQ(byName.ui.messages.size(), byDialog.ui.messages.size());
        if (!byName.ui.messages.empty()) {
            EXPECT_EQ(byName.ui.messages[0], "Cannot load image: " + byName.at(c.name));
        }
        EXPECT_TRUE(byName.ui.openRequests.empty()) << "no dialog for a named file";
        EXPECT_TRUE(byName.scratchFreed());
    }

    Session s;
    // An empty name loads nothing and shows no message. The remembered name becomes the default
    // "Lumipad.png".
    s.app.loadPictureFile("");
    EXPECT_EQ(inside(s.app).settings.file.fileName, "Lumipad.png");
    EXPECT_TRUE(s.ui.messages.empty());
}

TEST(LoadSave, OnAScaledCanvasOnlyThePictureSquareIsLoadedAndSaved) {
    // 144 against the default 96 scales the layout by 1.5.
    Session s(144);
    // The control is 720 pixels square; the surface only as large as the picture.
    ASSERT_EQ(s.app.canvas().width(), kPictureSize);
    ASSERT_EQ(s.app.canvas().height(), kPictureSize);
    writeBmp(s.at("big.bmp"), 1000, 1000, pattern);
    // The canvas shows only the top-left square of the 1000 × 1000 file.
    s.load(s.at("big.bmp"));
    EXPECT_EQ(mismatch(s.app.canvas(), pattern), "");

    // Written as BMP because of the name. No question is asked, since copy.bmp does not exist.
    s.save(s.at("copy.bmp"));
    const std::optional<Raster> saved = readBmp24(readBytes(s.at("copy.bmp")));
    ASSERT_TRUE(saved.has_value());
    // Only the width is checked here; mismatch also reports a raster that is too short.
    EXPECT_EQ(saved->width(), kPictureSize);
    EXPECT_EQ(mismatch(*saved, pattern), "");
}

}  // namespace
}  // namespace lumipad
