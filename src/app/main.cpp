// Lumipad: starts the window system, builds the main window and runs until it is closed.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "app/qt/main_window.h"
#include "app/qt/runtime_folder.h"

namespace {

std::string lastPlatformWarning;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool mentions(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// Whether Qt can find its Wayland platform plugin (Debian's qt6-wayland package) in the
// folders it searches for platform plugins.
bool waylandSupportInstalled() {
    QStringList folders;
    const QString pluginPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!pluginPath.isEmpty()) folders.append(pluginPath);
    for (const QString& path : QCoreApplication::libraryPaths())
        folders.append(path + "/platforms");
    for (const QString& folder : folders) {
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

std::string displaySetting(const char* variable) {
    const std::string value = environment(variable);
    return std::string(variable) + (value.empty() ? " is not set" : " is " + value);
}

// What is missing when Qt could start none of the window systems it tried: Wayland support, a
// Wayland display, an X display, or both kinds. Without QT_QPA_PLATFORM, Qt tries Wayland only
// in a Wayland session and X always. Empty when another platform was asked for: Qt's own
// reason then says more.
std::string missingDisplay() {
    const std::string platform = environment("QT_QPA_PLATFORM");
    const bool chosen = !platform.empty();
    const bool wantsWayland = !chosen || mentions(platform, "wayland");
    const bool triedWayland = chosen ? wantsWayland : environment("XDG_SESSION_TYPE") == "wayland";
    const bool triedX = !chosen || mentions(platform, "xcb");

    std::string missing;
    if (wantsWayland && !waylandSupportInstalled()) {
        missing = "no Wayland support installed (qt6-wayland)";
    } else if (triedWayland) {
        missing = "no Wayland display reachable (" + displaySetting("WAYLAND_DISPLAY") + ")";
    }
    if (triedX) {
        if (!missing.empty()) missing += " and ";
        missing += "no X display reachable (" + displaySetting("DISPLAY") + ")";
    }
    return missing;
}

// The first line of a message from Qt: the error stays on one line.
std::string firstLine(const QString& message) {
    const std::string text = message.toStdString();
    return text.substr(0, text.find('\n'));
}

// Qt ends the process with abort() when no platform can be started; we end it with a plain
// message and a failure status instead, and no core dump.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::string reason = missingDisplay();
        if (reason.empty())
            reason = lastPlatformWarning.empty() ? firstLine(message) : lastPlatformWarning;
        std::fprintf(stderr, "lumipad: cannot open the main window: %s\n", reason.c_str());
        std::fflush(stderr);
        lumipad::removeQtRuntimeFolder();
        _exit(EXIT_FAILURE);
    }
    // Only the platform plugins' own warnings explain a failed start; others (a missing
    // XDG_RUNTIME_DIR, say) would hide the reason.
    const bool fromPlatform =
        context.category != nullptr && std::string(context.category).rfind("qt.qpa", 0) == 0;
    if ((type == QtWarningMsg || type == QtCriticalMsg) && fromPlatform) {
        lastPlatformWarning = firstLine(message);
    }
}

// Nothing is kept between runs, yet Qt's dialogs read and write the folders and custom colours
// they remember in Qt's settings files. A path below /dev/null can never be a folder: every
// read finds nothing, every write fails, and no run leaves a file behind, however it ends.
void keepNoSettings() {
    const QString nowhere = QStringLiteral("/dev/null/lumipad-keeps-no-settings");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
    }
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::black);
}

// With no session bus to find, libdbus starts one of its own on an X display (dbus-launch
// --autolaunch, where dbus-x11 is installed): a dbus-daemon that outlives the program and a file
// under ~/.dbus. Where neither the environment nor the run-time folder names a bus, we tell
// libdbus of one that cannot exist, so Qt finds none, as it would without dbus-x11. A desktop
// session always has a bus, and then nothing changes.
void keepDbusFromStartingABus() {
    if (!environment("DBUS_SESSION_BUS_ADDRESS").empty()) return;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    struct stat info = {};
    if (!runtime.empty() && ::stat((runtime + "/bus").c_str(), &info) == 0 &&
        S_ISSOCK(info.st_mode))
        return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/lumipad-no-session-bus", 1);
}

// Qt reads the system's font configuration when the first caption is measured: milliseconds of
// parsing on the main thread, right before the first frame. QApplication's constructor spends
// most of its time waiting for the display server, so the same reading starts on a thread of its
// own before it. fontconfig keeps one configuration per process, loaded safely by whichever
// thread asks first, and Qt then finds it ready. The function is looked up, not linked: Qt has
// loaded the library where it uses it, and where it does not there is nothing to start.
std::thread startReadingFontConfiguration() {
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (init == nullptr) return {};
    try {
        return std::thread(init);
    } catch (const std::system_error&) {
        return {};  // Qt reads it itself, as it always can
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Canvas pixels map one to one to screen pixels; the layout scales itself by the DPI.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    keepDbusFromStartingABus();
    lumipad::removeQtRuntimeFolderAtEnd();
    qInstallMessageHandler(onQtMessage);
    std::thread fontConfiguration = startReadingFontConfiguration();
    QApplication app(argc, argv);
    // Done long since, as a rule; waiting here keeps Qt from reading it a second time.
    if (fontConfiguration.joinable()) fontConfiguration.join();
    qInstallMessageHandler(nullptr);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumipad"));
    keepNoSettings();

    const QScreen* screen = QGuiApplication::primaryScreen();
    const lumipad::ScreenDpi dpi =
        screen != nullptr
            ? lumipad::ScreenDpi{screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()}
            : lumipad::ScreenDpi{};
    {
        lumipad::MainWindow window(dpi);
        window.showCentred();
        app.exec();
    }
    // Qt's Wayland client can deadlock as it disconnects from the compositor: it waits for its
    // event thread, which waits for a read the main thread began. The window is gone, but the
    // process never ends (about one close in thirty under load). Everything of ours is released
    // by now, and what Qt holds ends with the process.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        lumipad::removeQtRuntimeFolder();
        _exit(EXIT_SUCCESS);
    }
    return EXIT_SUCCESS;
}
