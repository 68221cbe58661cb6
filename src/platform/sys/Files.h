// Files and folders: existence tests, copying, deletion, folder listing and
// whole-file reads and writes. Every operation reports failure through its
// result; none throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvel {

// True for an existing entry that is not a folder (a symlink counts by its target).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Copies `from` to `to`, replacing a file of that name. The copy is written to a
// temporary file beside `to` and renamed over it, so a symlink planted at `to`
// is replaced rather than followed.
bool CopyFileReplace(const std::string& from, const std::string& to);

// Renames `from` to `to` in the same file system, replacing a file of that name
// (a symlink at `to` is replaced, not followed).
bool MoveFileReplace(const std::string& from, const std::string& to);

// Deletes a file (never a folder).
bool RemoveFile(const std::string& path);

// Makes a file readable and writable by its owner again, the counterpart of
// clearing read-only and hidden attributes.
bool SetAttributesNormal(const std::string& path);

// Creates a folder together with its missing parents; true when it exists after.
bool ForceDirectories(const std::string& path);

struct FolderEntry {
  std::string name;  // without folder
  bool isFolder = false;
};

enum class ListWhat { Files, FilesAndFolders };

// The entries directly inside a folder, sorted by name, without "." and "..".
// A missing folder lists nothing.
std::vector<FolderEntry> ListFolder(const std::string& folder, ListWhat what = ListWhat::Files);

// Space on the file system that holds `path`, in bytes: what an unprivileged
// process may still write, and the file system's whole size. Empty when the
// system cannot tell.
struct DiskSpace {
  uint64_t available = 0;
  uint64_t total = 0;
};
std::optional<DiskSpace> QueryDiskSpace(const std::string& path);

std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file's content in place.
bool WriteWholeFile(const std::string& path, std::string_view data);

// Writes a temporary file in the same folder, flushes it to disk and renames it
// over `path`: a reader sees the old content or the new one, never a part.
bool WriteFileAtomic(const std::string& path, std::string_view data);

}  // namespace morvel
