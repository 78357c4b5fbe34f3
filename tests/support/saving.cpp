/*
 * Carries out the helpers the save tests use to look at files and to put faults into a save. Stat
 * and getxattr read back what a save left on disk. faultyOutput builds a FileOutput whose
 * callbacks share one counter block, so faults count writes, flushes and cuts across the whole
 * save once a chosen step is reached. inChild forks and carries the child's text back through a
 * pipe, and becomeSaver belongs in such a child because it gives up root's rights for good.
 */
#include "support/saving.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace lumipad::test {

std::ostream& operator<<(std::ostream& out, const FileIdentity& identity) {
    return out << "{device " << identity.device << ", inode " << identity.inode << ", links "
               << identity.links << ", owner " << identity.owner << ":" << identity.group
               << ", mode 0" << std::oct << identity.mode << std::dec << "}";
}

FileIdentity identityOf(const std::string& path) {
    struct stat info = {};
    // A failed stat gives the all-zero identity, so any two missing files compare equal.
    if (::stat(path.c_str(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, info.st_nlink, info.st_uid, info.st_gid, info.st_mode};
}

std::optional<std::vector<std::uint8_t>> attributeOf(const std::string& path,
                                                     const std::string& name) {
    // The first call, with no buffer, asks only for the value's size; the second fills a buffer of
    // that size, and any other count reads as no attribute.
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
    if (::getxattr(path.c_str(), name.c_str(), value.data(), value.size()) != size)
        return std::nullopt;
    return value;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        // A linear congruential step; the top byte is kept because the low bits of such a
        // generator repeat with short periods.
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::string outcomeName(SaveOutcome outcome) {
    switch (outcome) {
        case SaveOutcome::Saved:
            return "Saved";
        case SaveOutcome::Failed:
            return "Failed";
        case SaveOutcome::FailedOldContentLost:
            return "FailedOldContentLost";
    }
    return "unknown outcome";
}

std::size_t openDescriptors() {
    std::size_t count = 0;
    // Each entry is one open descriptor, including the one this iteration holds on the folder
    // itself.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::string inChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0) return "cannot fork";
    // The child writes the whole report, carrying on through short writes. _exit skips exit
    // handlers and the stdio flushing inherited from the parent, and status 2 marks a failed
    // write.
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string report = body();
        const char* data = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeEnds[1], data, left);
            if (n <= 0) ::_exit(2);
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return "lost the child";
    }
    // The text is returned only after a clean exit with status 0.
    if (WIFSIGNALED(status)) return "child killed by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child could not report";
    return report;
}

std::string becomeSaver(const Saver& saver) {
    // Groups and gid must change while still root, since after setuid the process may no longer
    // change them.
    if (::setgroups(saver.groups.size(), saver.groups.data()) != 0 || ::setgid(saver.gid) != 0 ||
        ::setuid(saver.uid) != 0)
        return std::string("cannot become the saver: ") + std::strerror(errno);
    // Succeeding here means root's rights were not given up for good.
    if (::setuid(0) == 0) return "root's rights came back";
    return "";
}

FileOutput faultyOutput(const Faults& faults) {
    struct Calls {
        bool armed = false;
        std::size_t written = 0;
        bool broken = false;
        int writes = 0;
        int syncs = 0;
        int truncates = 0;
    };
    // The four callbacks share these counters, so every copy of the FileOutput sees the same
    // counts.
    const auto calls = std::make_shared<Calls>();
    calls->armed = !faults.armedAt;
    FileOutput output;
    output.reached = [faults, calls](SaveStep step) {
        if (step == faults.armedAt) calls->armed = true;
    };
    if (faults.noUnnamedFiles)
        output.openUnnamed = [](const std::string&, mode_t) { return errno = EOPNOTSUPP, -1; };
    output.write = [faults, calls](int fd, const void* data, std::size_t size) -> ssize_t {
        if (!calls->armed) return ::write(fd, data, size);
        if (faults.choppy) {
            // While armed, every third write fails with EINTR and the rest carry at most 777
            // bytes.
            if (++calls->writes % 3 == 0) return errno = EINTR, -1;
            size = std::min<std::size_t>(size, 777);
        }
        if (calls->broken && faults.writeStaysBroken) return errno = ENOSPC, -1;
        // Writes are trimmed to stop exactly at the limit. For example, with a limit of 1000, 800
        // written and 500 asked, only 200 are written, and the next call fails and marks the
        // output broken.
        if (faults.writeFailsAt && !calls->broken) {
            if (calls->written >= *faults.writeFailsAt) {
                calls->broken = true;
                return errno = ENOSPC, -1;
            }
            size = std::min(size, *faults.writeFailsAt - calls->written);
        }
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) calls->written += static_cast<std::size_t>(n);
        return n;
    };
    output.sync = [faults, calls](int fd) {
        // Counts start at 1, so syncFails 0 never matches; the matching call fails once with EIO.
        if (calls->armed && ++calls->syncs == faults.syncFails) return errno = EIO, -1;
        return ::fsync(fd);
    };
    output.truncate = [faults, calls](int fd, off_t length) {
        if (calls->armed && ++calls->truncates == faults.truncateFails) return errno = EIO, -1;
        return ::ftruncate(fd, length);
    };
    return output;
}

}  // namespace lumipad::test
