// Saving over a file. A rename of a complete fresh file is the safest way to replace one, but it
// gives the name a new inode, and with it whatever owner, group and mode the saver can give a new
// file: other hard links keep the old picture, ACLs and extended attributes are gone, and a
// group-shared file can end up belonging to the saver alone. So a save renames only when the
// fresh file can be made the same as the old one; otherwise it overwrites the old file in place,
// after a backup of the old content on disk, and should anything fail writes the old content back.
// Either way the program can die at any instant of a save without costing the picture.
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
    void reset(int fd) {
        close();
        fd_ = fd;
    }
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
// `listSize` is what listxattr(2) or flistxattr(2) answered when asked for the list's size.
bool hasExtendedAttributes(ssize_t listSize) {
    if (listSize < 0) return errno != ENOTSUP;
    return listSize > 0;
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

// Makes a rename or a new name durable. Some file systems refuse fsync on a folder; the name is
// in place by then either way, so that is not a failure of the save.
void syncFolder(const std::string& folder, const FileOutput& output) {
    if (!output.syncToDisk) return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void reach(const FileOutput& output, SaveStep step) {
    if (output.reached) output.reached(step);
}

constexpr int kNameAttempts = 100;

std::string temporaryName(const std::string& folder, const FileOutput& output) {
    if (output.temporaryTag) return folder + "/.lumipad-" + output.temporaryTag() + ".tmp";
    static std::uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t tag = static_cast<std::uint64_t>(now.tv_nsec) ^
                        static_cast<std::uint64_t>(now.tv_sec) << 30 ^
                        static_cast<std::uint64_t>(::getpid()) << 40;
    tag ^= ++counter * 0x9E3779B97F4A7C15u;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(tag));
    return folder + "/.lumipad-" + suffix + ".tmp";
}

// A new file in `folder` that no one else has open; its name goes to `name`.
int createTemporary(const std::string& folder, mode_t mode, std::string& name,
                    const FileOutput& output) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = temporaryName(folder, output);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A file with no name in `folder`, which vanishes with the process unless it is linked.
int openUnnamed(const std::string& folder, mode_t mode, const FileOutput& output) {
    if (output.openUnnamed) return output.openUnnamed(folder, mode);
    // Without /proc the file could be linked only with a privilege most savers lack.
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Gives an unnamed file the name `path`; fails with EEXIST where the name is taken.
bool linkUnnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A file made in a folder that takes its name only once it is complete and synced, replacing
// whatever had that name. Where the file system offers files without a name, a save that dies
// before then leaves nothing behind; elsewhere the file bears a temporary name while it is made.
class FreshFile {
  public:
    FreshFile(std::string folder, mode_t mode, const FileOutput& output)
        : folder_(std::move(folder)), output_(output), file_(openUnnamed(folder_, mode, output)) {
        if (file_.isOpen()) return;
        file_.reset(createTemporary(folder_, mode, temporary_, output));
        // The last name tried may belong to someone else's file.
        if (!file_.isOpen()) temporary_.clear();
    }
    ~FreshFile() {
        file_.close();
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
    }
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;

    int fd() const { return file_.fd(); }
    bool isOpen() const { return file_.isOpen(); }
    // Writes the whole content and syncs it.
    bool fill(std::span<const std::uint8_t> bytes) {
        return writeAll(fd(), bytes, output_) && syncFile(fd(), output_);
    }
    // Puts the file under `target`; `temporarilyNamed` is reached in the instant in which it has
    // a temporary name beside the target, just before the rename over it.
    bool placeUnder(const std::string& target, SaveStep temporarilyNamed) {
        if (temporary_.empty() && !nameUnnamed(target)) return false;
        if (temporary_.empty()) return true;
        if (!file_.close()) return false;
        reach(output_, temporarilyNamed);
        if (::rename(temporary_.c_str(), target.c_str()) != 0) return false;
        temporary_.clear();
        return true;
    }

  private:
    // A free name is taken at once. A taken one cannot be replaced by a link, so the file is
    // linked under a temporary name that is then renamed over it. The file's content is synced
    // already, which is all that closing it could still report.
    bool nameUnnamed(const std::string& target) {
        if (linkUnnamed(fd(), target)) return true;
        if (errno != EEXIST) return false;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string name = temporaryName(folder_, output_);
            if (linkUnnamed(fd(), name)) {
                temporary_ = name;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    std::string folder_;
    const FileOutput& output_;
    OpenFile file_;
    std::string temporary_;  // the file's name while it has one that is not yet the target's
};

// Gives the fresh file the old one's owner, group and mode, and says whether it really has them
// now: only root may hand a file to another owner, and only to a group the saver is in, and a
// folder's default ACL may give the fresh file one the old file lacked.
bool takesOverIdentity(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
    struct stat now = {};
    if (::fstat(fd, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777) &&
           !hasExtendedAttributes(::flistxattr(fd, nullptr, 0));
}

enum class RenameResult { Saved, Failed, WouldChangeTheFile };

RenameResult replaceByRename(const SaveDestination& destination,
                             std::span<const std::uint8_t> bytes, const FileOutput& output) {
    FreshFile fresh(destination.folder, 0666, output);
    // An existing file in a folder the saver cannot write can still be written in place.
    if (!fresh.isOpen())
        return destination.existing ? RenameResult::WouldChangeTheFile : RenameResult::Failed;
    if (destination.existing && !takesOverIdentity(fresh.fd(), *destination.existing))
        return RenameResult::WouldChangeTheFile;
    if (!fresh.fill(bytes)) return RenameResult::Failed;
    reach(output, SaveStep::NewContentWritten);
    if (!fresh.placeUnder(destination.path, SaveStep::NewContentNamed)) return RenameResult::Failed;
    syncFolder(destination.folder, output);
    return RenameResult::Saved;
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

// Writes `bytes` over the file from its start, cuts it to their length and syncs it.
// `announceSteps` says whether the steps of a save are reached on the way.
bool writeFromStart(int fd, std::span<const std::uint8_t> bytes, const FileOutput& output,
                    bool announceSteps) {
    if (::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(fd, bytes, output)) return false;
    if (announceSteps) reach(output, SaveStep::OverwriteWritten);
    return truncateFile(fd, bytes.size(), output) && syncFile(fd, output);
}

constexpr char kBackupSuffix[] = ".lumipad-backup";
constexpr std::size_t kLongestName = NAME_MAX;

// "<name>.lumipad-backup" beside the file; a name too long to take the suffix is cut, but never
// inside a UTF-8 character.
std::string backupPathOf(const SaveDestination& destination) {
    const auto slash = destination.path.rfind('/');
    std::string name =
        slash == std::string::npos ? destination.path : destination.path.substr(slash + 1);
    const std::size_t room = kLongestName - (sizeof kBackupSuffix - 1);
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return destination.folder + "/" + name + kBackupSuffix;
}

// The backup holds the old picture, so it is made no easier to read than the file: the saver's
// own read and write bits, and the group's where the backup has the file's group and the file has
// no ACL that could deny that group what its mode bits show.
void shareLikeTheFile(int fd, const struct stat& old, bool hasAcl) {
    mode_t mode = 0600;
    if (!hasAcl && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0)
        mode |= old.st_mode & 0060;
    ::fchmod(fd, mode);
}

enum class BackupResult { Made, NoRoom, Failed };

// Copies the old content whole into the backup beside the file, and makes it durable under its
// name, before the first byte of the file is overwritten. A backup left by an earlier save that
// died is replaced by a rename only once the new one is complete and synced.
BackupResult makeBackup(const SaveDestination& destination, const std::string& path,
                        std::span<const std::uint8_t> old, const FileOutput& output) {
    if (!output.keepBackup) return BackupResult::NoRoom;
    FreshFile backup(destination.folder, 0600, output);
    // A writable file in a folder that takes no new file can only be overwritten without one.
    if (!backup.isOpen())
        return errno == EACCES || errno == EPERM ? BackupResult::NoRoom : BackupResult::Failed;
    shareLikeTheFile(backup.fd(), *destination.existing,
                     hasExtendedAttributes(::listxattr(destination.path.c_str(), nullptr, 0)));
    if (!backup.fill(old)) return BackupResult::Failed;
    reach(output, SaveStep::BackupWritten);
    if (!backup.placeUnder(path, SaveStep::BackupNamedTemporarily)) return BackupResult::Failed;
    syncFolder(destination.folder, output);
    return BackupResult::Made;
}

SaveOutcome overwriteInPlace(const SaveDestination& destination,
                             std::span<const std::uint8_t> bytes, const FileOutput& output) {
    // Read and write: the old content must be kept before a byte of it is overwritten.
    OpenFile file(::open(destination.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!file.isOpen()) return SaveOutcome::Failed;
    const auto old = keepContent(file.fd());
    if (!old || !withinSizeLimit(std::max<std::uint64_t>(old->size(), bytes.size())))
        return SaveOutcome::Failed;

    const std::string backupPath = backupPathOf(destination);
    const BackupResult backup = makeBackup(destination, backupPath, *old, output);
    if (backup == BackupResult::Failed) return SaveOutcome::Failed;
    if (backup == BackupResult::Made) reach(output, SaveStep::BackupNamed);

    // Once the new content is synced, closing has nothing left to report.
    auto outcome = SaveOutcome::Saved;
    if (writeFromStart(file.fd(), bytes, output, true))
        reach(output, SaveStep::OverwriteSynced);
    else if (writeFromStart(file.fd(), *old, output, false))
        outcome = SaveOutcome::Failed;
    else
        outcome = SaveOutcome::FailedOldContentLost;
    // The backup stays only while the file may not hold a whole picture. Should its removal be
    // lost in a power cut, what comes back is a copy of the old picture, which harms nothing.
    if (backup == BackupResult::Made && outcome != SaveOutcome::FailedOldContentLost)
        ::unlink(backupPath.c_str());
    return outcome;
}

// Whether replacing the file by another inode would lose something of it that a fresh file
// cannot be given: the other names of a hard-linked file, its ACL or extended attributes.
bool renameWouldLoseSomething(const SaveDestination& destination) {
    return destination.existing->st_nlink != 1 ||
           hasExtendedAttributes(::listxattr(destination.path.c_str(), nullptr, 0));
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
