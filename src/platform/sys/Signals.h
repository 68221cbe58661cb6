// Emptying the program's scratch folders when the process ends: at a normal exit
// and when the process is ended by SIGTERM, SIGINT or SIGHUP, as a screen-saver
// host ends its savers.
//
// The signal path must be async-signal-safe, so the folder paths are copied into
// fixed buffers when they are registered, and the handler uses only open, the raw
// getdents64 call, unlinkat, rmdir and close; it then restores the default action and
// raises the signal again, so the process still ends the way the sender asked.
#pragma once

#include <string>
#include <vector>

namespace morvel {

// Deletes every entry directly inside folder that is not a folder; sub-folders and
// the folder itself stay, and every failure is ignored. Safe to call from a signal
// handler; symbolic links are removed, never followed.
void EmptyFolderFiles(const char* folder);

// Registers the folders to empty at process end (at most 4, each shorter than 4096
// bytes; a later call replaces the list) and installs the exit and signal handlers
// once. Signals whose action is not the default (ignored, or already handled) are
// left alone. With removeFolders each folder is removed once emptied, in the
// order given (a sub-folder before its parent), when nothing else is left in it.
void EmptyFoldersAtProcessEnd(const std::vector<std::string>& folders, bool removeFolders = false);

}  // namespace morvel
