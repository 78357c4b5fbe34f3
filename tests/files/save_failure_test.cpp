// A save that fails leaves the old file as it was, byte for byte, whether it was being replaced
// by a fresh file or overwritten in place, and says so; when even the old content cannot be put
// back, it says that.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "files/file_io.h"
#include "support/picture_bytes.h"
#include "support/saving.h"

namespace lumipad {
namespace {

using test::Bytes;
using test::Faults;
using test::faultyOutput;
using test::FileIdentity;

// How the save meets the old file. A second hard link is what makes it overwrite in place.
enum class Way { Rename, InPlace };

constexpr std::size_t kOldSize = 5000;
constexpr std::size_t kLarger = 100000;
constexpr std::size_t kSmaller = 3000;

struct FailureCase {
    std::string name;
    Way way;
    std::size_t newSize;
    Faults faults;
    SaveOutcome expected;
};

std::vector<FailureCase> failureCases() {
    std::vector<FailureCase> cases;
    for (Way way : {Way::Rename, Way::InPlace}) {
        const std::string prefix = way == Way::Rename ? "Rename_" : "InPlace_";
        const auto add = [&](std::string name, std::size_t newSize, Faults faults,
                             SaveOutcome expected) {
            // In place, the faults meet the overwrite; the backup before it has rows of its own.
            if (way == Way::InPlace) faults.armedAt = SaveStep::BackupNamed;
            cases.push_back({prefix + name, way, newSize, faults, expected});
        };
        // Within the old content, at its end, past it, and at the new content's last byte.
        for (std::size_t at : {0, 1, 54, 4096, 5000, 50000, 99999})
            add("WriteFailsAtByte" + std::to_string(at), kLarger, {.writeFailsAt = at},
                SaveOutcome::Failed);
        add("WriteOfSmallerFileFailsAtByte1500", kSmaller, {.writeFailsAt = 1500},
            SaveOutcome::Failed);
        add("NoFaultWithASmallerFile", kSmaller, {}, SaveOutcome::Saved);
        add("FlushFails", kLarger, {.syncFails = 1}, SaveOutcome::Failed);
        add("ShortAndInterruptedWritesCarryOn", kLarger, {.choppy = true}, SaveOutcome::Saved);
        // A fresh file needs nothing put back; a file overwritten in place is lost.
        add("WriteStaysBrokenFromByte50000", kLarger,
            {.writeFailsAt = 50000, .writeStaysBroken = true},
            way == Way::Rename ? SaveOutcome::Failed : SaveOutcome::FailedOldContentLost);
        // Where files without a name are refused, the fresh file and the backup bear a
        // temporary name while they are written.
        add("NoUnnamedFiles", kLarger, {.noUnnamedFiles = true}, SaveOutcome::Saved);
        add("NoUnnamedFilesAndWriteFailsAtByte4096", kLarger,
            {.noUnnamedFiles = true, .writeFailsAt = 4096}, SaveOutcome::Failed);
    }
    // Only a file overwritten in place is truncated, has a backup, and old content to put back.
    const auto inPlace = [&](std::string name, std::size_t newSize, Faults faults,
                             SaveOutcome expected) {
        cases.push_back({"InPlace_" + name, Way::InPlace, newSize, faults, expected});
    };
    const auto overwrite = SaveStep::BackupNamed;
    inPlace("CuttingToTheSmallerSizeFails", kSmaller, {.armedAt = overwrite, .truncateFails = 1},
            SaveOutcome::Failed);
    inPlace("FlushFailsAfterCuttingToTheSmallerSize", kSmaller,
            {.armedAt = overwrite, .syncFails = 1}, SaveOutcome::Failed);
    inPlace("CuttingBackToTheOldSizeFails", kLarger,
            {.armedAt = overwrite, .writeFailsAt = 50000, .truncateFails = 1},
            SaveOutcome::FailedOldContentLost);
    inPlace("FlushOfTheOldContentFails", kLarger,
            {.armedAt = overwrite, .writeFailsAt = 50000, .syncFails = 1},
            SaveOutcome::FailedOldContentLost);
    // Without a whole backup on disk the old file is never touched.
    inPlace("BackupWriteFailsAtByte0", kLarger, {.writeFailsAt = 0}, SaveOutcome::Failed);
    inPlace("BackupWriteFailsAtByte4096", kLarger, {.writeFailsAt = 4096}, SaveOutcome::Failed);
    inPlace("BackupFlushFails", kLarger, {.syncFails = 1}, SaveOutcome::Failed);
    inPlace("NoUnnamedFilesAndBackupWriteFailsAtByte4096", kLarger,
            {.noUnnamedFiles = true, .writeFailsAt = 4096}, SaveOutcome::Failed);
    return cases;
}

// The picture file a case starts from, and its other name when it has one.
struct OldFile {
    std::string path;
    std::vector<std::string> names;
    Bytes content;
};

OldFile makeOldFile(const std::string& folder, Way way, std::size_t size) {
    OldFile old{folder + "/picture.png", {folder + "/picture.png"}, test::patternBytes(size, 1)};
    test::writeBytes(old.path, old.content);
    if (::chmod(old.path.c_str(), 0640) != 0) throw std::runtime_error("cannot set up the file");
    if (way == Way::InPlace) {
        old.names.push_back(folder + "/other name.png");
        if (::link(old.path.c_str(), old.names.back().c_str()) != 0)
            throw std::runtime_error("cannot link the file");
    }
    return old;
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(Way way, std::ostream* out) { *out << (way == Way::Rename ? "Rename" : "InPlace"); }

class SaveFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(SaveFailure, ReportsAndLeavesTheOldFile) {
    const FailureCase& c = GetParam();
    test::TempDir dir;
    const OldFile old = makeOldFile(dir.path(), c.way, kOldSize);
    const FileIdentity before = test::identityOf(old.path);
    auto names = dir.listing();
    const Bytes picture = test::patternBytes(c.newSize, 2);
    const std::size_t descriptors = test::openDescriptors();

    const SaveOutcome outcome = saveFile(old.path, picture, faultyOutput(c.faults));

    EXPECT_EQ(test::outcomeName(outcome), test::outcomeName(c.expected));
    EXPECT_EQ(test::openDescriptors(), descriptors) << "the save left a file open";
    FileIdentity after = test::identityOf(old.path);
    if (c.way == Way::Rename && outcome == SaveOutcome::Saved) {
        EXPECT_NE(after.inode, before.inode) << "the save did not take the way it was meant to";
        after.inode = before.inode;
    }
    EXPECT_EQ(after, before);
    if (outcome == SaveOutcome::FailedOldContentLost) {
        // The file may hold anything now, but its old content waits beside it.
        names.push_back("picture.png.lumipad-backup");
        EXPECT_EQ(test::readBytes(dir / "picture.png.lumipad-backup"), old.content);
    }
    EXPECT_EQ(dir.listing(), names) << "a temporary file was left behind";
    if (outcome == SaveOutcome::FailedOldContentLost) return;
    for (const auto& name : old.names)
        EXPECT_EQ(test::readBytes(name), outcome == SaveOutcome::Saved ? picture : old.content)
            << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailure, testing::ValuesIn(failureCases()),
                         [](const auto& info) { return info.param.name; });

// Temporary names are random; here they clash with a file that is there already, once or every
// time. A save by rename over a plain file, and one in place whose backup must replace an older
// one, both need a temporary name; each way is tried with and without unnamed files.
TEST(SaveOnNameClash, TriesAnotherNameAndNeverTouchesTheOtherFile) {
    const struct {
        Way way;
        bool noUnnamedFiles;
        int clashes;
        SaveOutcome expected;
    } cases[] = {
        {Way::Rename, false, 1, SaveOutcome::Saved},
        {Way::Rename, true, 1, SaveOutcome::Saved},
        {Way::InPlace, false, 1, SaveOutcome::Saved},
        {Way::InPlace, true, 1, SaveOutcome::Saved},
        {Way::Rename, false, 1000, SaveOutcome::Failed},
        {Way::Rename, true, 1000, SaveOutcome::Failed},
        {Way::InPlace, false, 1000, SaveOutcome::Failed},
        {Way::InPlace, true, 1000, SaveOutcome::Failed},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.way == Way::Rename ? "rename" : "in place") +
                                  (c.noUnnamedFiles ? ", no unnamed files" : "") + ", " +
                                  std::to_string(c.clashes) + " clashes";
        test::TempDir dir;
        const OldFile old = makeOldFile(dir.path(), c.way, kOldSize);
        const Bytes stale = test::patternBytes(700, 3);
        if (c.way == Way::InPlace) test::writeBytes(dir / "picture.png.lumipad-backup", stale);
        const Bytes theirs = test::patternBytes(900, 4);
        test::writeBytes(dir / ".lumipad-taken.tmp", theirs);
        const auto names = dir.listing();
        const Bytes picture = test::patternBytes(kLarger, 2);

        FileOutput output = faultyOutput({.noUnnamedFiles = c.noUnnamedFiles});
        output.temporaryTag = [tags = std::make_shared<int>(0), c] {
            return ++*tags <= c.clashes ? std::string("taken") : "free" + std::to_string(*tags);
        };
        const SaveOutcome outcome = saveFile(old.path, picture, output);

        EXPECT_EQ(test::outcomeName(outcome), test::outcomeName(c.expected)) << label;
        EXPECT_EQ(test::readBytes(old.path), outcome == SaveOutcome::Saved ? picture : old.content)
            << label;
        EXPECT_EQ(test::readBytes(dir / ".lumipad-taken.tmp"), theirs) << label;
        if (c.way == Way::InPlace) {
            // Only a save that has its backup safe removes the older one; a failed one keeps it.
            const bool replaced = outcome == SaveOutcome::Saved;
            EXPECT_EQ(::access((dir / "picture.png.lumipad-backup").c_str(), F_OK) == 0, !replaced)
                << label;
            if (!replaced) {
                EXPECT_EQ(test::readBytes(dir / "picture.png.lumipad-backup"), stale) << label;
            }
        }
        auto expectedNames = names;
        if (c.way == Way::InPlace && outcome == SaveOutcome::Saved)
            std::erase(expectedNames, "picture.png.lumipad-backup");
        EXPECT_EQ(dir.listing(), expectedNames) << label;
    }
}

class SaveOnFailingSystem : public testing::TestWithParam<Way> {};

std::string wayName(const testing::TestParamInfo<Way>& info) {
    return info.param == Way::Rename ? "Rename" : "InPlace";
}

// What a failed save left: empty if the old file is as it was.
std::string changesTo(const OldFile& old, const FileIdentity& before) {
    std::string changes;
    if (test::identityOf(old.path) != before) changes += " identity changed;";
    for (const auto& name : old.names)
        if (test::readBytes(name) != old.content) changes += " content of " + name + " changed;";
    return changes;
}

// Writing past the file size limit raises SIGXFSZ, which would end the program: the save must
// refuse first. The signal keeps its default action here.
TEST_P(SaveOnFailingSystem, FileSizeLimitFailsTheSaveWithoutEndingTheProgram) {
    test::TempDir dir;
    const OldFile old = makeOldFile(dir.path(), GetParam(), kOldSize);
    const FileIdentity before = test::identityOf(old.path);
    const auto names = dir.listing();

    const std::string outcome = test::inChild([&] {
        const rlimit limit{50000, 50000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
        return test::outcomeName(saveFile(old.path, test::patternBytes(kLarger, 2)));
    });

    EXPECT_EQ(outcome, "Failed");
    EXPECT_EQ(changesTo(old, before), "");
    EXPECT_EQ(dir.listing(), names) << "a temporary file was left behind";
}

// A file already above the limit could not be written back whole, so it is not overwritten.
TEST(SaveOnFailingSystem, FileAboveTheSizeLimitIsNotOverwrittenInPlace) {
    test::TempDir dir;
    const OldFile old = makeOldFile(dir.path(), Way::InPlace, 60000);
    const FileIdentity before = test::identityOf(old.path);

    const std::string outcome = test::inChild([&] {
        const rlimit limit{50000, 50000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
        return test::outcomeName(saveFile(old.path, test::patternBytes(kSmaller, 2)));
    });

    EXPECT_EQ(outcome, "Failed");
    EXPECT_EQ(changesTo(old, before), "");
}

// A real full disk: a tiny tmpfs, filled up. It is made with the new mount API and never attached
// to any folder: it lives in a mount namespace of its own, which nothing but the child that holds
// it can reach, so it needs neither `/` to be a mount point (it is not in a chroot) nor a private
// copy of the system's mounts, and it is gone when the child ends.
TEST_P(SaveOnFailingSystem, FullDiskFailsTheSaveAndLeavesTheOldFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const Bytes picture = test::patternBytes(kLarger, 2);
    const std::string report = test::inChild([&]() -> std::string {
        const int context = ::fsopen("tmpfs", FSOPEN_CLOEXEC);
        if (context < 0)
            return std::string("skip: cannot make a file system: ") + std::strerror(errno);
        if (::fsconfig(context, FSCONFIG_SET_STRING, "size", "256k", 0) != 0 ||
            ::fsconfig(context, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) != 0)
            return std::string("cannot make a small file system: ") + std::strerror(errno);
        const int disk = ::fsmount(context, FSMOUNT_CLOEXEC, 0);
        if (disk < 0 || ::fchdir(disk) != 0)
            return std::string("skip: cannot mount a small file system: ") + std::strerror(errno);
        const OldFile old = makeOldFile(".", GetParam(), kOldSize);
        const FileIdentity before = test::identityOf(old.path);
        // Fill what is left of the disk.
        std::FILE* filler = std::fopen("filler", "wb");
        if (filler == nullptr) return "cannot create the filler";
        const Bytes block(4096, 0xee);
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
        const auto names = test::namesIn(".");

        const std::string outcome = test::outcomeName(saveFile(old.path, picture));
        std::string changes = changesTo(old, before);
        if (test::namesIn(".") != names) changes += " a file was left behind;";
        return outcome + changes;
    });

    // Without the right to make a file system (in a container, say) there is nothing to test.
    if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "Failed");
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveOnFailingSystem, testing::Values(Way::Rename, Way::InPlace),
                         wayName);

}  // namespace
}  // namespace lumipad
