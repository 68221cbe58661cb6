// The per-user folders of the program and the path of the running executable.
// Every folder is returned as a native path with a trailing "/".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace morvel {

// A private folder that cannot be used safely: a symlink, not a folder, or a
// folder that belongs to someone else.
class UnsafeFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The private temporary folder: $XDG_RUNTIME_DIR when it is set, else
// /tmp/morvel-UID, created with mode 0700. Either is checked to be a real
// folder owned by the current user; throws UnsafeFolderError otherwise, since
// another user who owns it could read or replace what the program writes there.
std::string PrivateTempFolder();

// The check and creation behind PrivateTempFolder for a given folder: creates
// `folder` with mode 0700 when missing, then requires that it is a folder (not
// a symlink to one) owned by the current user. Returns it with a trailing "/".
std::string EnsurePrivateFolder(const std::string& folder);

// The program's own data folder: $XDG_DATA_HOME/morvel/ (default
// ~/.local/share/morvel/). It plays the part of the program's install folder.
std::string DataFolder();

// The folder where shared libraries the program puts in place are found:
// $MORVEL_SYSTEM_DIR, else DataFolder() + "system/". Not created here.
std::string SystemFolder();

// The path of the running executable as the kernel reports it; empty when it
// cannot be read.
std::string ProgramFile();

// The id of the running process.
uint32_t ProcessId();

// The process's current folder; empty when it cannot be read (it was deleted,
// or its path is not reachable).
std::string CurrentFolder();

}  // namespace morvel
