// Saving whole files from memory. Writing never leaves a half-written file where the user's
// file was, and a save over an existing file keeps what that file is (its owner, group, mode,
// other hard links, ACL and extended attributes):
// - Where a fresh file next to it can carry all of that, the bytes go to a file that has no name
//   until it is complete and on disk, and then replaces the old one.
// - Otherwise the old file is overwritten in place. Its old content is first copied whole into a
//   backup beside it, "<name>.lumipad-backup", synced before the first byte is overwritten and
//   removed once the new content is synced, so that a save that dies half-way leaves the old
//   picture on disk. The old content is also held in memory and written back if anything fails.
//   Old files above 256 MiB are not held, and a save over them in place is refused. A folder that
//   takes no new file gets no backup; the overwrite then goes on without one.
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

// The moments between the steps of a save at which the program could die, in order.
enum class SaveStep {
    // The fresh file way: the new content is complete and synced in a file with no name yet.
    NewContentWritten,
    // It now has a temporary name beside the old file, and is about to be renamed over it.
    NewContentNamed,
    // In place: the old content is complete and synced in a file with no name yet.
    BackupWritten,
    // An earlier save's backup is in the way: the new backup has a temporary name and is about to
    // replace it.
    BackupNamedTemporarily,
    // The backup is under its own name and the folder synced; the overwrite begins.
    BackupNamed,
    // Every new byte is written over the old file; it is not yet cut to the new length.
    OverwriteWritten,
    // The overwritten file is synced; the backup is about to be removed.
    OverwriteSynced,
};

struct FileOutput {
    // Stands in for write(2); tests make it fail part-way.
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    // Off only for benchmarks that measure encoding and writing without the disk's flush.
    bool syncToDisk = true;
    // Stand in for fsync(2) and ftruncate(2), so tests can fail those steps too.
    std::function<int(int fd)> sync{};
    std::function<int(int fd, off_t length)> truncate{};
    // Told each step as the save reaches it; tests end the process there.
    std::function<void(SaveStep)> reached{};
    // Stands in for open(2) of an unnamed file in `folder` (O_TMPFILE), so tests can refuse it as
    // some file systems do.
    std::function<int(const std::string& folder, mode_t mode)> openUnnamed{};
    // Stands in for the random part of temporary names, so tests can make names clash.
    std::function<std::string()> temporaryTag{};
    // Off only for the benchmark that measures what the backup of a file overwritten in place
    // costs.
    bool keepBackup = true;
};

enum class SaveOutcome {
    Saved,
    // Nothing was saved and an existing file holds its old content.
    Failed,
    // Nothing was saved, and writing the old content back over a file overwritten in place
    // failed too: the file may hold neither picture, and its backup is left beside it.
    FailedOldContentLost,
};

// Puts `bytes` under `path`, replacing the content of a regular file of that name. On failure an
// existing file keeps its content and no other file is left behind; when the outcome says the
// old content is lost, the backup beside the file holds it, if the folder took one. Anything but
// a regular file, or a write-protected one, is refused.
SaveOutcome saveFile(const std::string& path, std::span<const std::uint8_t> bytes,
                     const FileOutput& output = {});

// saveFile, answering only whether the bytes are saved.
bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 const FileOutput& output = {});

}  // namespace lumipad
