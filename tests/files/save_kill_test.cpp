// A save whose process dies at any step keeps the picture: the old or the new one is whole under
// its name, or the old one is whole in the backup beside it. Nothing else is left but, for the
// instant before a rename, a file under a temporary name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "files/codecs.h"
#include "files/picture_file.h"
#include "support/picture_bytes.h"
#include "support/saving.h"

namespace lumipad {
namespace {

using test::Bytes;

// A plain file is replaced by a fresh one; a second hard link makes the save overwrite in place.
enum class Target { Plain, HardLinked, HardLinkedWithStaleBackup };

// Where the child dies: as it reaches `at`, or half-way through the first write after it (after
// the save's start when `at` is empty).
struct KillPoint {
    const char* name;
    std::optional<SaveStep> at;
    bool halfway = false;
};

const KillPoint kMidWrite{"MidWrite", std::nullopt, true};
const KillPoint kNewContentWritten{"NewContentWritten", SaveStep::NewContentWritten};
const KillPoint kNewContentNamed{"NewContentNamed", SaveStep::NewContentNamed};
const KillPoint kBackupWritten{"BackupWritten", SaveStep::BackupWritten};
const KillPoint kBackupNamedTemporarily{"BackupNamedTemporarily", SaveStep::BackupNamedTemporarily};
const KillPoint kBackupNamed{"BackupNamed", SaveStep::BackupNamed};
const KillPoint kMidOverwrite{"MidOverwrite", SaveStep::BackupNamed, true};
const KillPoint kOverwriteWritten{"OverwriteWritten", SaveStep::OverwriteWritten};
const KillPoint kOverwriteSynced{"OverwriteSynced", SaveStep::OverwriteSynced};

// What the folder holds after the kill: the picture under its name (old, new or torn), the backup
// (none, old, or the stale one of an earlier save), and any other file with what it holds.
struct KillCase {
    Target target;
    KillPoint kill;
    const char* bmp;  // old and new pictures of the same length
    const char* png;  // a new picture shorter than the old one
};

// The new BMP is written whole before the cut, which changes nothing at the same length; the
// shorter PNG still has the old tail then.
const KillCase kKillCases[] = {
    {Target::Plain, kMidWrite, "name old, backup none", "name old, backup none"},
    {Target::Plain, kNewContentWritten, "name old, backup none", "name old, backup none"},
    {Target::Plain, kNewContentNamed, "name old, backup none, .lumipad-?.tmp new",
     "name old, backup none, .lumipad-?.tmp new"},
    {Target::HardLinked, kBackupWritten, "name old, backup none", "name old, backup none"},
    {Target::HardLinked, kBackupNamed, "name old, backup old", "name old, backup old"},
    {Target::HardLinked, kMidOverwrite, "name torn, backup old", "name torn, backup old"},
    {Target::HardLinked, kOverwriteWritten, "name new, backup old", "name torn, backup old"},
    {Target::HardLinked, kOverwriteSynced, "name new, backup old", "name new, backup old"},
    {Target::HardLinkedWithStaleBackup, kBackupWritten, "name old, backup stale",
     "name old, backup stale"},
    {Target::HardLinkedWithStaleBackup, kBackupNamedTemporarily,
     "name old, backup stale, .lumipad-?.tmp old", "name old, backup stale, .lumipad-?.tmp old"},
    {Target::HardLinkedWithStaleBackup, kBackupNamed, "name old, backup old",
     "name old, backup old"},
    {Target::HardLinkedWithStaleBackup, kMidOverwrite, "name torn, backup old",
     "name torn, backup old"},
    {Target::HardLinkedWithStaleBackup, kOverwriteWritten, "name new, backup old",
     "name torn, backup old"},
    {Target::HardLinkedWithStaleBackup, kOverwriteSynced, "name new, backup old",
     "name new, backup old"},
};

struct KillParam {
    KillCase c;
    SaveFormat format;
};

std::string targetName(Target target) {
    switch (target) {
        case Target::Plain:
            return "Plain";
        case Target::HardLinked:
            return "HardLinked";
        case Target::HardLinkedWithStaleBackup:
            return "HardLinkedWithStaleBackup";
    }
    return "?";
}

std::string paramName(const KillParam& p) {
    return targetName(p.c.target) + "_" + p.c.kill.name + "_" +
           (p.format == SaveFormat::Bmp ? "Bmp" : "Png");
}

void PrintTo(const KillParam& p, std::ostream* out) { *out << paramName(p); }

std::vector<KillParam> killParams() {
    std::vector<KillParam> params;
    for (const KillCase& c : kKillCases)
        for (SaveFormat format : {SaveFormat::Bmp, SaveFormat::Png}) params.push_back({c, format});
    return params;
}

// Ends the process at the kill point, through the save's own hooks.
FileOutput killingOutput(const KillPoint& kill, std::size_t newSize) {
    struct State {
        bool armed = false;
        std::size_t written = 0;
    };
    const auto state = std::make_shared<State>();
    state->armed = !kill.at;
    FileOutput output;
    output.reached = [kill, state](SaveStep step) {
        if (step != kill.at) return;
        if (!kill.halfway) ::raise(SIGKILL);
        state->armed = true;
    };
    output.write = [kill, state, half = newSize / 2](int fd, const void* data,
                                                     std::size_t size) -> ssize_t {
        if (!state->armed || !kill.halfway) return ::write(fd, data, size);
        const ssize_t n = ::write(fd, data, std::min(size, half - state->written));
        if (n > 0) state->written += static_cast<std::size_t>(n);
        if (state->written >= half) ::raise(SIGKILL);
        return n;
    };
    return output;
}

std::string whichPicture(const std::string& path, const Bytes& old, const Bytes& fresh,
                         const Bytes& stale) {
    if (::access(path.c_str(), F_OK) != 0) return "none";
    const Bytes content = test::readBytes(path);
    if (content == old) return "old";
    if (content == fresh) return "new";
    if (content == stale) return "stale";
    return "torn";
}

class SaveKilled : public testing::TestWithParam<KillParam> {};

TEST_P(SaveKilled, KeepsThePictureAndLeavesNothingElse) {
    const KillParam& p = GetParam();
    test::TempDir dir;
    const int unnamed = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed < 0) GTEST_SKIP() << "no files without a name here: " << std::strerror(errno);
    ::close(unnamed);

    const std::string ext = p.format == SaveFormat::Bmp ? ".bmp" : ".png";
    const std::string path = dir / ("picture" + ext);
    const std::string backup = path + ".lumipad-backup";
    const Bytes old = *encodeImage(test::noiseRaster(480, 480, 1), p.format, 10);
    const Raster canvas(480, 480);
    const Bytes fresh = *encodeImage(canvas, p.format, 10);
    const Bytes stale = *encodeImage(test::noiseRaster(16, 16, 3), p.format, 10);
    test::writeBytes(path, old);
    std::vector<std::string> ours{"picture" + ext, "picture" + ext + ".lumipad-backup"};
    if (p.c.target != Target::Plain) {
        ours.push_back("other name" + ext);
        ASSERT_EQ(::link(path.c_str(), (dir / ours.back()).c_str()), 0);
    }
    if (p.c.target == Target::HardLinkedWithStaleBackup) test::writeBytes(backup, stale);

    const std::string ended = test::inChild([&] {
        const bool saved =
            saveImage(canvas, path, p.format, 10, killingOutput(p.c.kill, fresh.size()));
        return std::string(saved ? "not killed, saved" : "not killed, failed");
    });
    ASSERT_EQ(ended, "child killed by signal " + std::to_string(SIGKILL));

    std::string found = "name " + whichPicture(path, old, fresh, stale) + ", backup " +
                        whichPicture(backup, old, fresh, stale);
    for (const auto& name : dir.listing()) {
        if (std::find(ours.begin(), ours.end(), name) != ours.end()) continue;
        const bool temporary = name.starts_with(".lumipad-") && name.ends_with(".tmp");
        found += ", " + (temporary ? std::string(".lumipad-?.tmp") : name) + " " +
                 whichPicture(dir / name, old, fresh, stale);
    }
    EXPECT_EQ(found, p.format == SaveFormat::Bmp ? p.c.bmp : p.c.png);
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveKilled, testing::ValuesIn(killParams()),
                         [](const auto& info) { return paramName(info.param); });

}  // namespace
}  // namespace lumipad
