// Files that claim far more than is shown, loaded in a child process whose address space may
// grow by no more than 256 MiB: a load that allocates what a header claims fails the test, not
// the machine. Each must load or fail as named.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "files/picture_file.h"
#include "support/heavy_files.h"
#include "support/picture_bytes.h"

namespace lumipad {
namespace {

constexpr rlim_t kLoadBudget = rlim_t{256} << 20;

rlim_t addressSpaceNow() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// What the load gave, as a decode error's number, kLoaded, or kNoAnswer when the child died.
constexpr int kLoaded = 100;
constexpr int kNoAnswer = -1;

int loadUnderLimit(const std::string& path) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return kNoAnswer;
    const rlim_t limit = addressSpaceNow() + kLoadBudget;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const struct rlimit cap = {limit, limit};
        ::setrlimit(RLIMIT_AS, &cap);
        const Decoded picture = loadImage(path);
        const int answer = picture ? kLoaded : static_cast<int>(*picture.error());
        (void)!::write(pipeEnds[1], &answer, sizeof answer);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    int answer = kNoAnswer;
    if (::read(pipeEnds[0], &answer, sizeof answer) != sizeof answer) answer = kNoAnswer;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

TEST(HeavyClaims, LoadsTakeMemoryForWhatIsShownNotForWhatIsClaimed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no address-space "
                    "limit can be set; the release build runs this test";
#endif
    test::TempDir dir;
    std::vector<std::string> notHere;
    for (const test::HeavyFile& heavy : test::heavyFiles()) {
        const std::string path = dir.file("heavy");
        if (!heavy.write(path)) {
            notHere.push_back(heavy.name);
            continue;
        }
        const int expected = heavy.outcome ? static_cast<int>(*heavy.outcome) : kLoaded;
        const int got = loadUnderLimit(path);
        EXPECT_EQ(got, expected) << heavy.name << " (" << kLoaded << " is a picture, "
                                 << static_cast<int>(DecodeError::OutOfMemory) << " out of memory, "
                                 << kNoAnswer << " a crash)";
        std::filesystem::remove(path);
    }
    if (!notHere.empty()) {
        std::string names;
        for (const auto& n : notHere) names += "\n  " + n;
        GTEST_SKIP() << "this file system holds no sparse files; not tried:" << names;
    }
}

}  // namespace
}  // namespace lumipad
