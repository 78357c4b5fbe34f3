// A save over an existing file changes its content only: owner, group, mode, inode, other hard
// links, symbolic links, ACL and extended attributes stay what they were.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "files/file_io.h"
#include "support/picture_bytes.h"
#include "support/saving.h"

namespace lumipad {
namespace {

using test::Bytes;
using test::FileIdentity;
using test::Saver;

// One save: where it goes, who makes it, and what must hold afterwards.
struct Scenario {
    std::string saveAs{};                   // the name handed to the save
    std::string file{};                     // where the picture really lives
    std::vector<std::string> otherNames{};  // hard links that must show the new picture too
    std::optional<Saver> saver{};           // who saves, when not this process
    bool keepsInode = true;                 // false where a rename loses nothing
    std::string attribute{};                // an extended attribute the file must keep
    std::string link{};                     // a symbolic link that must stay one
    std::string skip{};                     // why the case cannot run here
};

bool isRoot() { return ::geteuid() == 0; }

void makeFile(const std::string& path, mode_t mode, uid_t owner = ::geteuid(),
              gid_t group = ::getegid()) {
    test::writeBytes(path, test::patternBytes(5000, 1));
    if (::chown(path.c_str(), owner, group) != 0 || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot set up " + path);
}

void makeFolder(const std::string& path, mode_t mode, uid_t owner = ::geteuid(),
                gid_t group = ::getegid()) {
    if (::mkdir(path.c_str(), 0700) != 0 || ::chown(path.c_str(), owner, group) != 0 ||
        ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot set up " + path);
}

Scenario hardLinked(const test::TempDir& dir) {
    makeFile(dir / "picture.png", 0640);
    if (::link((dir / "picture.png").c_str(), (dir / "other name.png").c_str()) != 0)
        return {.skip = "no hard links here"};
    return {.saveAs = dir / "picture.png",
            .file = dir / "picture.png",
            .otherNames = {dir / "other name.png"}};
}

// The backup beside a file overwritten in place must find room for its suffix in a name of the
// longest length the system allows, here one that ends in a two-byte character.
Scenario hardLinkedWithTheLongestName(const test::TempDir& dir) {
    const std::string name = std::string(NAME_MAX - 6, 'x') + "\xc3\xa9.png";
    makeFile(dir / name, 0640);
    if (::link((dir / name).c_str(), (dir / "other name.png").c_str()) != 0)
        return {.skip = "no hard links here"};
    return {.saveAs = dir / name, .file = dir / name, .otherNames = {dir / "other name.png"}};
}

// The case that locked owners out of their own pictures: a group-shared file saved by another
// member of the group, who may write the folder too.
Scenario groupSharedOfAnotherUser(const test::TempDir& dir) {
    if (!isRoot()) return {.skip = "making files of another user and group needs root"};
    makeFolder(dir / "shared", 0770, 65533, 4242);
    makeFile(dir / "shared/picture.png", 0660, 65533, 4242);
    return {.saveAs = dir / "shared/picture.png",
            .file = dir / "shared/picture.png",
            .saver = Saver{65534, 65534, {4242}}};
}

// Root may give a fresh file any owner, so a rename loses nothing there.
Scenario anotherUsersFileSavedByRoot(const test::TempDir& dir) {
    if (!isRoot()) return {.skip = "making files of another user and group needs root"};
    makeFile(dir / "picture.png", 0604, 65533, 4242);
    return {.saveAs = dir / "picture.png", .file = dir / "picture.png", .keepsInode = false};
}

Scenario writableFileInUnwritableFolder(const test::TempDir& dir) {
    // Root writes any folder, so as root the save is made by an unprivileged user.
    const std::optional<Saver> saver = isRoot() ? std::optional(test::kNobody) : std::nullopt;
    const uid_t owner = saver ? saver->uid : ::geteuid();
    const gid_t group = saver ? saver->gid : ::getegid();
    makeFolder(dir / "locked", 0755, owner, group);
    makeFile(dir / "locked/picture.png", 0644, owner, group);
    ::chmod((dir / "locked").c_str(), 0555);
    return {
        .saveAs = dir / "locked/picture.png", .file = dir / "locked/picture.png", .saver = saver};
}

Scenario symbolicLinkToAFileElsewhere(const test::TempDir& dir) {
    makeFolder(dir / "here", 0755);
    makeFolder(dir / "elsewhere", 0755);
    makeFile(dir / "elsewhere/real.png", 0600);
    if (::symlink("../elsewhere/real.png", (dir / "here/link.png").c_str()) != 0)
        return {.skip = "no symbolic links here"};
    return {.saveAs = dir / "here/link.png",
            .file = dir / "elsewhere/real.png",
            .keepsInode = false,
            .link = dir / "here/link.png"};
}

Scenario withUserAttribute(const test::TempDir& dir) {
    makeFile(dir / "picture.png", 0644);
    const char note[] = "drawn on Tuesday";
    if (::setxattr((dir / "picture.png").c_str(), "user.note", note, sizeof note, 0) != 0)
        return {.skip = std::string("no user extended attributes here: ") + std::strerror(errno)};
    return {.saveAs = dir / "picture.png", .file = dir / "picture.png", .attribute = "user.note"};
}

// An access ACL as the kernel stores it: a version, then (tag, permissions, id) entries.
Bytes accessAclGrantingRead(std::uint32_t user) {
    Bytes value{2, 0, 0, 0};
    const auto entry = [&value](std::uint16_t tag, std::uint16_t perms, std::uint32_t id) {
        for (std::uint32_t v : {tag | static_cast<std::uint32_t>(perms) << 16, id})
            for (int shift = 0; shift < 32; shift += 8) value.push_back(v >> shift & 0xff);
    };
    const std::uint32_t noId = 0xffffffff;
    entry(0x01, 6, noId);  // owner: read, write
    entry(0x02, 4, user);  // the named user: read
    entry(0x04, 4, noId);  // owning group: read
    entry(0x10, 4, noId);  // mask: read
    entry(0x20, 0, noId);  // others: nothing
    return value;
}

Scenario withAcl(const test::TempDir& dir) {
    makeFile(dir / "picture.png", 0640);
    const Bytes acl = accessAclGrantingRead(65533);
    if (::setxattr((dir / "picture.png").c_str(), "system.posix_acl_access", acl.data(), acl.size(),
                   0) != 0)
        return {.skip = std::string("no ACLs here: ") + std::strerror(errno)};
    return {.saveAs = dir / "picture.png",
            .file = dir / "picture.png",
            .attribute = "system.posix_acl_access"};
}

struct IdentityCase {
    const char* name;
    Scenario (*setUp)(const test::TempDir&);
};

const IdentityCase kIdentityCases[] = {
    {"HardLinked", hardLinked},
    {"HardLinkedWithTheLongestName", hardLinkedWithTheLongestName},
    {"GroupSharedOfAnotherUser", groupSharedOfAnotherUser},
    {"AnotherUsersFileSavedByRoot", anotherUsersFileSavedByRoot},
    {"WritableFileInUnwritableFolder", writableFileInUnwritableFolder},
    {"SymbolicLinkToAFileElsewhere", symbolicLinkToAFileElsewhere},
    {"WithUserAttribute", withUserAttribute},
    {"WithAcl", withAcl},
};

void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }

class SaveKeepsIdentity : public testing::TestWithParam<IdentityCase> {};

std::string saveAs(const Scenario& scenario, const Bytes& picture) {
    const auto save = [&] { return test::outcomeName(saveFile(scenario.saveAs, picture)); };
    if (!scenario.saver) return save();
    return test::inChild([&] {
        const std::string trouble = test::becomeSaver(*scenario.saver);
        return trouble.empty() ? save() : trouble;
    });
}

TEST_P(SaveKeepsIdentity, OnlyTheContentChanges) {
    test::TempDir dir;
    // Savers without root's rights must reach the files.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const Scenario scenario = GetParam().setUp(dir);
    if (!scenario.skip.empty()) GTEST_SKIP() << scenario.skip;

    const FileIdentity before = test::identityOf(scenario.file);
    const auto attribute = scenario.attribute.empty()
                               ? std::nullopt
                               : test::attributeOf(scenario.file, scenario.attribute);
    const std::string folder = std::filesystem::path(scenario.file).parent_path();
    const auto names = test::namesIn(folder);
    const std::string linkText =
        scenario.link.empty() ? "" : std::filesystem::read_symlink(scenario.link).string();
    const std::string linkFolder =
        scenario.link.empty() ? "" : std::filesystem::path(scenario.link).parent_path().string();
    const auto linkNames =
        linkFolder.empty() ? std::vector<std::string>{} : test::namesIn(linkFolder);
    const Bytes picture = test::patternBytes(70000, 2);

    ASSERT_EQ(saveAs(scenario, picture), "Saved");

    FileIdentity after = test::identityOf(scenario.file);
    if (!scenario.keepsInode) after.inode = before.inode;
    EXPECT_EQ(after, before);
    EXPECT_EQ(test::readBytes(scenario.file), picture);
    for (const auto& name : scenario.otherNames) {
        EXPECT_EQ(test::identityOf(name), test::identityOf(scenario.file)) << name;
        EXPECT_EQ(test::readBytes(name), picture) << name;
    }
    if (!scenario.attribute.empty()) {
        ASSERT_TRUE(attribute);
        EXPECT_EQ(test::attributeOf(scenario.file, scenario.attribute), attribute);
    }
    if (!scenario.link.empty()) {
        EXPECT_TRUE(std::filesystem::is_symlink(scenario.link));
        EXPECT_EQ(std::filesystem::read_symlink(scenario.link), linkText);
        EXPECT_EQ(test::namesIn(linkFolder), linkNames) << "a file was left beside the link";
    }
    EXPECT_EQ(test::namesIn(folder), names) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeepsIdentity, testing::ValuesIn(kIdentityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Too large to hold while it is overwritten, and a rename would lose its other name: no save.
TEST(SaveKeepsIdentity, OldFileTooLargeToKeepIsRefusedUntouched) {
    test::TempDir dir;
    const std::string path = dir / "huge.png";
    test::writeBytes(path, {1, 2, 3});
    if (::truncate(path.c_str(), (std::int64_t{256} << 20) + 1) != 0)
        GTEST_SKIP() << "no sparse files here";
    ASSERT_EQ(::link(path.c_str(), (dir / "other name.png").c_str()), 0);
    const FileIdentity before = test::identityOf(path);

    EXPECT_EQ(saveFile(path, test::patternBytes(1000, 3)), SaveOutcome::Failed);
    EXPECT_EQ(test::identityOf(path), before);
    EXPECT_EQ(std::filesystem::file_size(path), (std::uint64_t{256} << 20) + 1);
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    EXPECT_EQ(Bytes(head, head + 4), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"huge.png", "other name.png"}));
}

}  // namespace
}  // namespace lumipad
