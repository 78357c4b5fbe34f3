// Qt's stand-in run-time folder. Without a usable XDG_RUNTIME_DIR (under sudo, su, cron or a
// container, say) Qt makes a folder "runtime-<user>" in the temporary folder while the window
// system starts, and never removes it. A run that made it removes it again, however it ends.
#pragma once

namespace lumipad {

// Call before the application object exists. When Qt is going to fall back and the folder is
// not there yet, it is removed at exit and on SIGTERM, SIGINT and SIGHUP, which still end the
// program at once with their usual status. A folder that was there before is never touched.
void removeQtRuntimeFolderAtEnd();

// Removes the folder now if this run made it and it is empty; safe inside a signal handler.
void removeQtRuntimeFolder();

}  // namespace lumipad
