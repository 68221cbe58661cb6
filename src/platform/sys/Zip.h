// ZIP archives: unpacking every member of an archive into one folder, and a small
// writer for the tools that make archives. Only this file's implementation sees libzip.
//
// Unpacking writes each member directly into the target folder under the bare file
// name it was stored with, replacing a file of that name. Archives come from outside
// the program, so a stored name never chooses where a file goes: its folder part is
// dropped ("pics/a.jpg" and "..\a.jpg" both become "a.jpg"), and a member whose name
// has nothing left after that ("", ".", "..", a folder entry "pics/") is skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvel {

// A damaged, truncated or unreadable archive, or a member that cannot be written.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The name a stored member is unpacked under: the text after its last '/' or '\'.
// Empty when the member must be skipped ("", ".", "..", or a name ending in a separator).
std::string SafeMemberName(std::string_view storedName);

// Unpacks every member of zipFile into folder (which must exist) and returns the names
// written, in archive order. Each member is written to a temporary file first and
// renamed over its destination, so a destination is either the old file or the whole
// member. Throws ZipError on the first failure; members written before it stay.
std::vector<std::string> UnzipAll(const std::string& zipFile, const std::string& folder);

enum class ZipMethod { Deflate, Store };

// Writes a new archive. Members are collected and the archive is written by Commit;
// libzip writes it under a temporary name and renames it, so the archive file is
// complete or absent. A writer destroyed without Commit leaves no file.
class ZipWriter {
 public:
  explicit ZipWriter(const std::string& zipFile);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // The source file is read when Commit runs.
  void AddFile(const std::string& memberName, const std::string& sourceFile,
               ZipMethod method = ZipMethod::Deflate);
  void AddBytes(const std::string& memberName, std::string bytes,
                ZipMethod method = ZipMethod::Deflate);
  void Commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvel
