#include "app/qt/runtime_folder.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumipad {

namespace {

// Written once, before any handler is installed; the handler only reads it. Empty: this run has
// nothing to remove.
char folderToRemove[4096] = {};

// Whether Qt takes XDG_RUNTIME_DIR as it is: set, and a folder of this user (Qt mends its
// permissions itself). Otherwise Qt falls back to a folder of its own making.
bool runtimeDirUsable() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat info = {};
    return dir != nullptr && *dir != '\0' && stat(dir, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid();
}

// The folder Qt falls back to: "runtime-" and the user's name, in the temporary folder.
std::string fallbackFolder() {
    std::string user;
    if (const passwd* entry = getpwuid(geteuid())) user = entry->pw_name;
    return QFile::encodeName(QDir::tempPath()).toStdString() + "/runtime-" + user;
}

void removeAndEnd(int number) {
    removeQtRuntimeFolder();
    // Ends the program by the same signal, so that its parent sees the usual status.
    signal(number, SIG_DFL);
    raise(number);
}

}  // namespace

void removeQtRuntimeFolderAtEnd() {
    if (runtimeDirUsable()) return;
    const std::string folder = fallbackFolder();
    struct stat info = {};
    if (folder.size() >= sizeof folderToRemove || lstat(folder.c_str(), &info) == 0) return;
    std::memcpy(folderToRemove, folder.c_str(), folder.size() + 1);
    std::atexit(removeQtRuntimeFolder);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current = {};
        // A signal the program was started to ignore (nohup, a background job) stays ignored.
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}

void removeQtRuntimeFolder() {
    // rmdir removes only an empty folder: whatever another program put there stays.
    if (folderToRemove[0] != '\0') rmdir(folderToRemove);
}

}  // namespace lumipad
