// From process start to the first painted window on a private Xvfb: the program, and a bare Qt
// window with as many child widgets for comparison. The window counts as painted when the
// canvas's centre pixel shows black on a white screen. Counters: "mapped_ms", the time until the
// window was first seen mapped; "painted_cpu_ms", the processor time the program had used by the
// time its first frame was seen; "cpu_ms", the processor time of its whole run, start to exit.
// On a busy machine the processor times vary much less than the times on the clock.
// LUMIPAD_STARTUP_OTHER=path adds a third run, of another build of the program, so that two builds
// are compared in the same run on the same server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>

#include "e2e/x_session.h"

namespace lumipad {
namespace {

using Clock = std::chrono::steady_clock;

e2e::XServer& server() {
    static e2e::XServer x(1024, 768);
    return x;
}

// The first mapped top-level window with a title, polled closely.
Window waitForMapped(Display* display, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable && attributes.width > 100) {
                    found = children[i];
                }
            }
            if (children != nullptr) XFree(children);
        }
        if (found != 0) return found;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return 0;
}

// User and system time of the child processes that have ended, in seconds.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time the running process `pid` has used so far, all its threads, ended ones too, in
// seconds.
double processCpuSeconds(pid_t pid) {
    clockid_t clock = 0;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
    return used.tv_sec + used.tv_nsec / 1e9;
}

bool centreIsBlack(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 4 + 240, 4 + 240, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const bool black = (XGetPixel(image, 0, 0) & 0xffffff) == 0;
    XDestroyImage(image);
    return black;
}

// One start of `binary`, until its first painted frame, then closed.
struct Launch {
    bool painted = false;
    double seconds = 0;          // until the first painted frame
    double mappedSeconds = 0;    // until the window was seen mapped
    double paintCpuSeconds = 0;  // processor time until the first painted frame
    double cpuSeconds = 0;       // processor time of the whole run
};

Launch launchOnce(e2e::XServer& x, const std::string& binary) {
    Launch launch;
    const double cpuBefore = childrenCpuSeconds();
    const auto start = Clock::now();
    // Every program meets the same session, one without a D-Bus session bus: Lumipad then looks
    // for none, and libdbus starts none for the others either (dbus-x11 would, and they would
    // time its start or connect to it).
    e2e::Program program(
        binary,
        {{"DISPLAY", x.name()}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus"}},
        {"QT_QPA_PLATFORM"});
    const auto deadline = start + std::chrono::seconds(20);
    const Window window = waitForMapped(x.display(), deadline);
    launch.mappedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    while (window != 0 && Clock::now() < deadline) {
        if ((launch.painted = centreIsBlack(x.display(), window))) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    launch.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    launch.paintCpuSeconds = processCpuSeconds(program.pid());
    // One that never painted is killed as the Program goes.
    if (!launch.painted) return launch;
    x.requestClose(window);
    program.waitExit(std::chrono::seconds(20));
    launch.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    return launch;
}

void startUp(benchmark::State& state, const std::string& binary) {
    e2e::XServer& x = server();
    if (!x.ok()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    // The first start of a program finds its files and libraries less warm than the others do:
    // one start of each, untimed, so that the order the benchmarks run in does not count.
    static std::set<std::string> warmed;
    if (warmed.insert(binary).second) launchOnce(x, binary);
    Launch total;
    for (auto _ : state) {
        const Launch launch = launchOnce(x, binary);
        if (!launch.painted) {
            state.SkipWithError("no painted window appeared");
            return;
        }
        state.SetIterationTime(launch.seconds);
        total.mappedSeconds += launch.mappedSeconds;
        total.paintCpuSeconds += launch.paintCpuSeconds;
        total.cpuSeconds += launch.cpuSeconds;
    }
    const auto perStart = [&](double seconds) {
        return benchmark::Counter(1000 * seconds / static_cast<double>(state.iterations()));
    };
    state.counters["mapped_ms"] = perStart(total.mappedSeconds);
    state.counters["painted_cpu_ms"] = perStart(total.paintCpuSeconds);
    state.counters["cpu_ms"] = perStart(total.cpuSeconds);
}

void BM_StartLumipad(benchmark::State& state) { startUp(state, LUMIPAD_BINARY); }
void BM_StartBareQtWindow(benchmark::State& state) { startUp(state, BARE_WINDOW_BINARY); }

BENCHMARK(BM_StartLumipad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartBareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

[[maybe_unused]] const bool otherRegistered = [] {
    const char* other = std::getenv("LUMIPAD_STARTUP_OTHER");
    if (other == nullptr || *other == '\0') return false;
    benchmark::RegisterBenchmark(
        "BM_StartOtherLumipad",
        [path = std::string(other)](benchmark::State& state) { startUp(state, path); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    return true;
}();

}  // namespace
}  // namespace lumipad
