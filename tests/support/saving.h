// What the save tests look at and put in: a file's identity as stat(2) tells it, system calls
// that fail on cue, and saves run in a forked child, for a saver with other rights or for
// changes to the system that must not outlive it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/file_io.h"

namespace lumipad::test {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // file type and permission bits
    bool operator==(const FileIdentity&) const = default;
};
std::ostream& operator<<(std::ostream& out, const FileIdentity& identity);

// Follows a symbolic link; a missing file reads as all zeros.
FileIdentity identityOf(const std::string& path);

// The value of one extended attribute; nullopt if the file has none of that name.
std::optional<std::vector<std::uint8_t>> attributeOf(const std::string& path,
                                                     const std::string& name);

// Names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder);

// Bytes that differ from position to position and from seed to seed.
std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed);

std::string outcomeName(SaveOutcome outcome);

// Faults put into the save's system calls.
struct Faults {
    // Writes, flushes and cuts are counted only from this step on; from the save's start if none.
    std::optional<SaveStep> armedAt{};
    // The folder's file system refuses files without a name.
    bool noUnnamedFiles = false;
    // write(2) fails once this many bytes have been written, counted from the save's first.
    std::optional<std::size_t> writeFailsAt{};
    // The writes that would put the old content back fail as well.
    bool writeStaysBroken = false;
    // Which fsync(2) or ftruncate(2) call fails, counting from 1; 0 for none.
    int syncFails = 0;
    int truncateFails = 0;
    // Short writes and interrupted calls, which a save must carry on through.
    bool choppy = false;
};
// A FileOutput whose write(2), fsync(2), ftruncate(2) and unnamed files fail as `faults` say.
FileOutput faultyOutput(const Faults& faults);

// How many file descriptors this process has open.
std::size_t openDescriptors();

// A user to save as, in place of this process's own.
struct Saver {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
// Nobody's account, for tests that run as root and must save without root's rights.
inline const Saver kNobody{65534, 65534, {}};

// Runs `body` in a forked child and returns the text it returned, or says how the child ended
// when it did not get that far (a signal, say).
std::string inChild(const std::function<std::string()>& body);

// In a child: gives up root for `saver`'s rights for good; an empty text on success.
std::string becomeSaver(const Saver& saver);

}  // namespace lumipad::test
