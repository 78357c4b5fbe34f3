// Saving whole files from memory. Writing never leaves a half-written file where the user's
// file was, and a save over an existing file keeps what that file is (its owner, group, mode,
// other hard links, ACL and extended attributes):
// - Where a fresh file next to it can carry all of that, the bytes go to the fresh file, which
//   replaces the old one only once it is complete and on disk.
// - Otherwise the old file is overwritten in place, its old content held in memory and written
//   back if anything fails. Old files above 256 MiB are not held, and a save over them in place
//   is refused.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumipad {

struct FileOutput {
    // Stands in for write(2); tests make it fail part-way.
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    // Off only for benchmarks that measure encoding and writing without the disk's flush.
    bool syncToDisk = true;
    // Stand in for fsync(2) and ftruncate(2), so tests can fail those steps too.
    std::function<int(int fd)> sync{};
    std::function<int(int fd, off_t length)> truncate{};
};

enum class SaveOutcome {
    Saved,
    // Nothing was saved and an existing file holds its old content.
    Failed,
    // Nothing was saved, and writing the old content back over a file overwritten in place
    // failed too: the file may hold neither picture.
    FailedOldContentLost,
};

// Puts `bytes` under `path`, replacing the content of a regular file of that name. On failure an
// existing file keeps its content (unless the outcome says otherwise) and no other file is left
// behind. Anything but a regular file, or a write-protected one, is refused.
SaveOutcome saveFile(const std::string& path, std::span<const std::uint8_t> bytes,
                     const FileOutput& output = {});

// saveFile, answering only whether the bytes are saved.
bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 const FileOutput& output = {});

}  // namespace lumipad
