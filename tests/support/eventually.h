// Waiting in tests for what another process, or an event loop, does in its own time.
#pragma once

#include <chrono>
#include <functional>

namespace lumipad::test {

// Checks `condition` until it holds, calling `pause` between checks (by default a sleep of
// 20 ms); false if it did not hold within `timeout`.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                const std::function<void()>& pause = {});

}  // namespace lumipad::test
