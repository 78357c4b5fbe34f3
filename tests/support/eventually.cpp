/*
 * Polls a condition against a steady-clock deadline, sleeping or running the caller's pause
 * between checks, so a test can wait for work an event loop or another process finishes later.
 */
#include "support/eventually.h"

#include <thread>

namespace lumipad::test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                const std::function<void()>& pause) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        // The deadline is tested only after a failed check, so even a zero timeout checks the
        // condition once.
        if (Clock::now() > deadline) return false;
        if (pause)
            pause();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace lumipad::test
