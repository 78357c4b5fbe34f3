/*
 * Starts Xvfb as a child process that reports its display number through a pipe, then opens a test
 * connection to it. That connection finds top-level windows by title or window type, reads their
 * placement, captures screen pixels, sends close requests, sets resources and runs helper programs
 * on the display. Program forks the application under test with its standard output and error sent
 * to temporary files and with environment entries removed or set, and reaps it with a polling
 * wait, so a program that hangs ends the wait instead of the test. Both classes kill and reap
 * their child when destroyed, and each child gets a parent-death signal.
 */
#include "e2e/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace lumipad::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while a test looks at them (a dialog closing between listing the windows
// and reading one); Xlib's default handler would end the test process for that.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// A child started here must not outlive a test process that dies early.
void dieWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Polls every 10 ms with WNOHANG until the child is reaped or the deadline passes. It returns the
// status only for a normal exit; when a signal ended the child, it records that signal in
// endSignal and returns nullopt. A timeout or a failing waitpid also gives nullopt, with endSignal
// left untouched.
std::optional<int> waitChild(pid_t pid, std::chrono::milliseconds timeout, int& endSignal) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) endSignal = WTERMSIG(status);
            return std::nullopt;
        }
        // r is 0 while the child still runs; a negative r means there is no such child left to
        // wait for, so waiting longer could not change the answer.
        if (r < 0 || Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

// On any failure (no pipe, no Xvfb, no number read) display_ stays null, which ok() reports. The
// screen is width×height at 24 bits, so the defaults ask for 1024x768x24.
XServer::XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    // The child closes the read end, sends Xvfb's output to /dev/null, and hands the write end's
    // descriptor number to -displayfd, so Xvfb picks a free display itself.
    if (pid_ == 0) {
        dieWithParent();
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        // A white screen (-wr): a window that is mapped but not yet painted shows what was on
        // the screen before it, and on Xvfb's usual black that would pass for a black canvas.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", "-wr", static_cast<char*>(nullptr));
        // Reached only if execlp fails; _exit leaves without running the exit handlers of the test
        // process that fork copied.
        _exit(127);
    }
    // The parent closes its copy of the write end; otherwise the read loop below would never see
    // end-of-file if Xvfb died without writing.
    close(fds[1]);
    // Xvfb writes the display number it chose once it is ready for clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // An empty number means Xvfb ended or closed the pipe before it was ready, so no connection is
    // tried; pid_ still holds the child, so the destructor can stop and reap it.
    if (number.empty()) return;
    name_ = ":" + number;
    // The handler is installed before connecting, so requests about windows that have vanished
    // fail quietly for the rest of the connection's life.
    XSetErrorHandler(ignoreXErrors);
    display_ = XOpenDisplay(name_.c_str());
}

// The connection is closed before Xvfb is stopped; the blocking waitpid after SIGTERM reaps the
// server so no zombie is left.
XServer::~XServer() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<Window> XServer::waitForWindow(const std::string& prefix,
                                             std::chrono::milliseconds timeout) const {
    // rfind(prefix, 0) == 0 is a starts-with test, so an empty prefix matches every viewable
    // window, even one without a title.
    return waitFor([&prefix](const std::string& t) { return t.rfind(prefix, 0) == 0; }, timeout);
}

std::optional<Window> XServer::waitForExactTitle(const std::string& title,
                                                 std::chrono::milliseconds timeout) const {
    return waitFor([&title](const std::string& t) { return t == title; }, timeout);
}

// Turns a title test into a window test; title gives an empty string for a window that has no
// _NET_WM_NAME.
std::optional<Window> XServer::waitFor(const std::function<bool(const std::string&)>& titleMatches,
                                       std::chrono::milliseconds timeout) const {
    return waitForMapped([&](Window w) { return titleMatches(title(w)); }, timeout);
}

std::optional<Window> XServer::waitForWindowType(const std::string& type,
                                                 std::chrono::milliseconds timeout) const {
    // Both atoms are interned once, before polling starts, rather than on each scan.
    const Atom property = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom wanted = XInternAtom(display_, type.c_str(), False);
    return waitForMapped(
        [&](Window w) {
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, rest = 0;
            unsigned char* data = nullptr;
            // Reading with type XA_ATOM means a property of another type yields no items; a window
            // without the property leaves data null and counts as no match.
            if (XGetWindowProperty(display_, w, property, 0, 32, False, XA_ATOM, &actual, &format,
                                   &items, &rest, &data) != Success ||
                data == nullptr) {
                return false;
            }
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            const bool found =
                format == 32 && std::find(atoms, atoms + items, wanted) != atoms + items;
            // The property data is freed on the matching path too, before the lambda returns its
            // answer.
            XFree(data);
            return found;
        },
        timeout);
}

// Scans only the root's direct children, in the order XQueryTree lists them, and returns the first
// viewable one that matches. With a timeout of 0 the deadline has already passed after one scan,
// so it looks exactly once; otherwise it rescans every 20 ms.
std::optional<Window> XServer::waitForMapped(const std::function<bool(Window)>& matches,
                                             std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, root, &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                // A window destroyed since the tree was listed fails here and is skipped; the
                // ignoring error handler keeps that failure from ending the process.
                if (XGetWindowAttributes(display_, children[i], &attributes) == 0) continue;
                // IsViewable needs the window and all its ancestors mapped, so a window that is
                // only created, or is unmapped, is passed over.
                if (attributes.map_state != IsViewable) continue;
                if (matches(children[i])) {
                    const Window found = children[i];
                    XFree(children);
                    return found;
                }
            }
            if (children != nullptr) XFree(children);
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Reads _NET_WM_NAME as UTF8_STRING, up to 1024 32-bit units; for this 8-bit property items counts
// bytes. A window with no such property, or one of another type, gives an empty string, and
// WM_NAME is never consulted.
std::string XServer::title(Window window) const {
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                           &rest, &data) == Success &&
        data != nullptr) {
        result.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return result;
}

bool XServer::innerGeometry(Window window, int& x, int& y, int& width, int& height) const {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
    Window child = 0;
    // Translating the window's (0,0) into root coordinates gives its inner origin; the width and
    // height from the attributes leave out the border.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Splits each pixel value into red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7,
// which is how the 24-bit screen the constructor asks for stores them: 0x123456 becomes rgb(0x12,
// 0x34, 0x56).
std::optional<Raster> XServer::capture(int x, int y, int width, int height) const {
    Raster result(width, height);
    // XSync first, so every request this connection has already sent is processed before the
    // screen is read.
    XSync(display_, False);
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // XGetImage gives null, for example, when the rectangle reaches outside the root window.
    if (image == nullptr) return std::nullopt;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            result.setPixel(col, row,
                            rgb(static_cast<int>((p >> 16) & 0xff),
                                static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)));
        }
    }
    XDestroyImage(image);
    return result;
}

// Sends the WM_PROTOCOLS message with WM_DELETE_WINDOW as its first datum straight to the window.
// With an empty event mask it goes to the client that created the window, and XFlush sends it at
// once because no reply is awaited.
void XServer::requestClose(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

// Forks, points DISPLAY at this server, optionally sends standard output into a fresh file with
// mode 0600, and execs argv[0] through PATH; the wait has no timeout. Exit 126 marks an output
// file that could not be opened and 127 a failed exec, and both come back as false, like any other
// nonzero status.
bool XServer::run(const std::vector<std::string>& argv, const std::string& output) const {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        if (!output.empty()) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) _exit(126);
            dup2(fd, STDOUT_FILENO);
        }
        std::vector<char*> args;
        // The c_str pointers stay valid because argv outlives the exec call in the child.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Puts the program name in front, so xdotool({"key", "Return"}) runs xdotool key Return.
bool XServer::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// Replaces the root's RESOURCE_MANAGER property with the text as 8-bit data. Clients read it when
// they connect, and XSync makes sure the server holds it before the caller starts one.
void XServer::setResources(const std::string& resources) const {
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display_, False);
}

// Creates a white 200×100 top-level window at the origin, titled through WM_NAME. It retries the
// focus up to 500 times, 10 ms apart (at least about five seconds), until focusedWindow reports
// this window.
std::optional<Window> XServer::openFocusedWindow() const {
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100,
                                              0, 0, WhitePixel(display_, 0));
    XStoreName(display_, window, "another program");
    XMapRaised(display_, window);
    XSync(display_, False);
    // Only a viewable window can take the focus.
    for (int tries = 0; tries < 500; ++tries) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            // RevertToParent hands the focus to the root if this top-level window is later
            // unmapped.
            XSetInputFocus(display_, window, RevertToParent, CurrentTime);
            XSync(display_, False);
            if (focusedWindow() == window) return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Returns the focus exactly as the server reports it, which can be None or PointerRoot instead of
// a real window.
Window XServer::focusedWindow() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

// Both capture files are created under /tmp before the fork, so the child's standard output and
// error point at them. The parent closes its descriptors and later reads the files by path.
Program::Program(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 const std::vector<std::string>& unset, const std::vector<std::string>& args) {
    char outPattern[] = "/tmp/lumipad-e2e-XXXXXX";
    const int outFd = mkstemp(outPattern);
    outPath_ = outPattern;
    char errPattern[] = "/tmp/lumipad-e2e-XXXXXX";
    const int errFd = mkstemp(errPattern);
    errPath_ = errPattern;
    pid_ = fork();
    if (pid_ == 0) {
        dieWithParent();
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // In a Wayland session Qt would show the program on the desktop the tests run in;
        // it belongs on the test's own display, unless the test sets these itself.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
        // The caller's unset list and env are applied after the defaults, so env can still set
        // WAYLAND_DISPLAY or XDG_SESSION_TYPE; a name found in both unset and env ends up set.
        for (const std::string& name : unset) unsetenv(name.c_str());
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(path.c_str(), argv.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
}

// A program not known to have ended, including one whose wait timed out, is killed with SIGKILL
// and reaped; the two temporary files are removed in every case.
Program::~Program() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unlink(outPath_.c_str());
    unlink(errPath_.c_str());
}

std::optional<int> Program::waitExit(std::chrono::milliseconds timeout) {
    const std::optional<int> status = waitChild(pid_, timeout, endSignal_);
    // exited_ becomes true once waitChild has reaped the child, whether it exited or was
    // signalled, so later signals and the destructor leave that pid alone; a timeout leaves it
    // false.
    exited_ = status.has_value() || endSignal_ != 0;
    return status;
}

// Refuses once the program is known to be reaped, since its pid could by then belong to another
// process.
bool Program::sendSignal(int signal) const {
    return pid_ > 0 && !exited_ && kill(pid_, signal) == 0;
}

namespace {

// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Reads the file afresh on each call, so it shows whatever the program has written so far.
std::string Program::stderrText() const { return fileText(errPath_); }

std::string Program::stdoutText() const { return fileText(outPath_); }

}  // namespace lumipad::e2e
