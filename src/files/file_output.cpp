// Saving over a file. A rename of a complete fresh file is the safest way to replace one, but it
// gives the name a new inode, and with it whatever owner, group and mode the saver can give a new
// file: other hard links keep the old picture, ACLs and extended attributes are gone, and a
// group-shared file can end up belonging to the saver alone. So a save renames only when the
// fresh file can be made the same as the old one; otherwise it overwrites the old file in place
// and, should anything fail, writes the old content back.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "files/file_io.h"

namespace lumipad {

namespace {

// A file overwritten in place has its old content held in memory until the new one is on disk.
// Above this size the save is refused rather than overwrite what could not be put back.
constexpr std::uint64_t kMaxKeptSize = std::uint64_t{256} << 20;

struct SaveDestination {
    std::string path;  // with a symbolic link followed, so that the link itself stays
    std::string folder;
    std::optional<struct stat> existing;  // the file there now, if any
};

class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Some file systems report a failed write only when the file is closed.
    bool close() { return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

std::optional<std::string> followLink(const std::string& path) {
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::optional<SaveDestination> findDestination(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;

    SaveDestination destination{path, folderOf(path), std::nullopt};
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return std::nullopt;
        return destination;
    }
    if (S_ISLNK(info.st_mode)) {
        const auto resolved = followLink(path);
        if (!resolved || ::stat(resolved->c_str(), &info) != 0) return std::nullopt;
        destination.path = *resolved;
        destination.folder = folderOf(*resolved);
    }
    // Folders, FIFOs and devices are never replaced by a picture file.
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    // A write-protected file stays as it is. access() answers for the real user; root may write
    // anything, and then the save really happens.
    if (::access(destination.path.c_str(), W_OK) != 0) return std::nullopt;
    destination.existing = info;
    return destination;
}

// Writing past the process's file size limit raises SIGXFSZ, which ends the program unless it
// is ignored; a save that would cross the limit is refused before anything is written.
bool withinSizeLimit(std::uint64_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return true;
    return limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

// ACLs are extended attributes too. Where the answer is unknown, assume there are some, so that
// the save takes the way that keeps them.
bool hasExtendedAttributes(const std::string& path) {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno != ENOTSUP;
    return size > 0;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes, const FileOutput& output) {
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = output.write ? output.write(fd, data, left) : ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd, const FileOutput& output) {
    if (!output.syncToDisk) return true;
    for (;;) {
        errno = 0;
        if ((output.sync ? output.sync(fd) : ::fsync(fd)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool truncateFile(int fd, std::uint64_t length, const FileOutput& output) {
    const auto size = static_cast<off_t>(length);
    for (;;) {
        errno = 0;
        if ((output.truncate ? output.truncate(fd, size) : ::ftruncate(fd, size)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Makes the rename itself durable. Some file systems refuse fsync on a folder; the new file is
// in place by then either way, so that is not a failure of the save.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A fresh file in `folder` that no one else has open; its name goes to `name`.
int createTemporary(const std::string& folder, std::string& name) {
    static std::uint64_t counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t tag = static_cast<std::uint64_t>(now.tv_nsec) ^
                            static_cast<std::uint64_t>(now.tv_sec) << 30 ^
                            static_cast<std::uint64_t>(::getpid()) << 40;
        tag ^= ++counter * 0x9E3779B97F4A7C15u;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(tag));
        name = folder + "/.lumipad-" + suffix + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the fresh file the old one's owner, group and mode, and says whether it really has them
// now: only root may hand a file to another owner, and only to a group the saver is in, and a
// folder's default ACL may give the fresh file one the old file lacked.
bool takesOverIdentity(int fd, const std::string& name, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
    struct stat now = {};
    if (::fstat(fd, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777) && !hasExtendedAttributes(name);
}

enum class RenameResult { Saved, Failed, WouldChangeTheFile };

RenameResult replaceByRename(const SaveDestination& destination,
                             std::span<const std::uint8_t> bytes, const FileOutput& output) {
    std::string name;
    OpenFile temporary(createTemporary(destination.folder, name));
    // An existing file in a folder the saver cannot write can still be written in place.
    if (!temporary.isOpen())
        return destination.existing ? RenameResult::WouldChangeTheFile : RenameResult::Failed;

    auto result = RenameResult::Saved;
    if (destination.existing && !takesOverIdentity(temporary.fd(), name, *destination.existing))
        result = RenameResult::WouldChangeTheFile;
    else if (!writeAll(temporary.fd(), bytes, output) || !syncFile(temporary.fd(), output))
        result = RenameResult::Failed;
    if (!temporary.close() && result == RenameResult::Saved) result = RenameResult::Failed;
    if (result == RenameResult::Saved && ::rename(name.c_str(), destination.path.c_str()) != 0)
        result = RenameResult::Failed;

    if (result != RenameResult::Saved) {
        ::unlink(name.c_str());
        return result;
    }
    if (output.syncToDisk) syncFolder(destination.folder);
    return result;
}

// The whole content of the open file, to put back should overwriting it fail; nullopt if it
// cannot be read whole or is too large to hold.
std::optional<std::vector<std::uint8_t>> keepContent(int fd) {
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxKeptSize) return std::nullopt;
    try {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
        std::size_t got = 0;
        // One byte more than the size asks for, so a file that is still growing is noticed.
        while (got < bytes.size()) {
            const ssize_t n =
                ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got != size) return std::nullopt;
        bytes.pop_back();
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool writeFromStart(int fd, std::span<const std::uint8_t> bytes, const FileOutput& output) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, bytes, output) &&
           truncateFile(fd, bytes.size(), output) && syncFile(fd, output);
}

SaveOutcome overwriteInPlace(const SaveDestination& destination,
                             std::span<const std::uint8_t> bytes, const FileOutput& output) {
    // Read and write: the old content must be kept before a byte of it is overwritten.
    OpenFile file(::open(destination.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!file.isOpen()) return SaveOutcome::Failed;
    const auto old = keepContent(file.fd());
    if (!old || !withinSizeLimit(std::max<std::uint64_t>(old->size(), bytes.size())))
        return SaveOutcome::Failed;

    // Once the new content is synced, closing has nothing left to report.
    if (writeFromStart(file.fd(), bytes, output)) return SaveOutcome::Saved;
    return writeFromStart(file.fd(), *old, output) ? SaveOutcome::Failed
                                                   : SaveOutcome::FailedOldContentLost;
}

// Whether replacing the file by another inode would lose something of it that a fresh file
// cannot be given: the other names of a hard-linked file, its ACL or extended attributes.
bool renameWouldLoseSomething(const SaveDestination& destination) {
    return destination.existing->st_nlink != 1 || hasExtendedAttributes(destination.path);
}

}  // namespace

SaveOutcome saveFile(const std::string& path, std::span<const std::uint8_t> bytes,
                     const FileOutput& output) {
    if (path.empty()) return SaveOutcome::Failed;
    const auto destination = findDestination(path);
    if (!destination || !withinSizeLimit(bytes.size())) return SaveOutcome::Failed;
    if (!destination->existing || !renameWouldLoseSomething(*destination)) {
        switch (replaceByRename(*destination, bytes, output)) {
            case RenameResult::Saved:
                return SaveOutcome::Saved;
            case RenameResult::Failed:
                return SaveOutcome::Failed;
            case RenameResult::WouldChangeTheFile:
                break;
        }
    }
    return overwriteInPlace(*destination, bytes, output);
}

bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 const FileOutput& output) {
    return saveFile(path, bytes, output) == SaveOutcome::Saved;
}

}  // namespace lumipad
