// ZIP archives: unpacking every member of an archive into one folder, and a small
// writer for the tools that make archives. Only this file's implementation sees libzip.
//
// Unpacking writes each member directly into the target folder under the bare file
// name it was stored with, replacing a file of that name. Archives come from outside
// the program, so a stored name never chooses where a file goes: its folder part is
// dropped ("pics/a.jpg" and "..\a.jpg" both become "a.jpg"), and a member whose name
// has nothing left after that ("", ".", "..", a folder entry "pics/") is skipped.
//
// A member's size is bounded too: an archive of a few kilobytes can inflate to
// gigabytes, and the folders members go to often live in memory. UnzipLimits says
// how large a member may be, declared and in fact, how far it may outgrow its
// compressed size, and how much free space the file system must keep.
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

// A member refused by one of the UnzipLimits. Nothing of it is left on disk.
class ZipLimitError : public ZipError {
 public:
  using ZipError::ZipError;
};

struct UnzipLimits {
  // The largest member, by the size its header declares and by the bytes it
  // actually inflates to.
  uint64_t maxSize = uint64_t{512} << 20;
  // A member larger than ratioFreeSize may be at most maxRatio times its
  // compressed size. Smaller members compress as well as they like: a plain
  // picture of one colour is a few megabytes that deflate a thousandfold.
  uint64_t maxRatio = 100;
  uint64_t ratioFreeSize = uint64_t{32} << 20;
  // Writing stops before the file system's free space would fall below this.
  uint64_t freeSpaceReserve = 0;
};

// The name a stored member is unpacked under: the text after its last '/' or '\'.
// Empty when the member must be skipped ("", ".", "..", or a name ending in a separator).
std::string SafeMemberName(std::string_view storedName);

// Unpacks every member of zipFile into folder (which must exist) and returns the names
// written, in archive order. Each member is written to a temporary file first and
// renamed over its destination, so a destination is either the old file or the whole
// member. Throws ZipError on the first failure (ZipLimitError for a member over the
// limits); members written before it stay.
std::vector<std::string> UnzipAll(const std::string& zipFile, const std::string& folder,
                                  const UnzipLimits& limits = {});

// Unpacks the one member whose bare name (SafeMemberName) is `memberName` into folder
// + memberName, the first such member when several have that name; the rest of the
// archive is not read. False, writing nothing, when the archive has no such member.
// Throws as UnzipAll does.
bool UnzipMember(const std::string& zipFile, const std::string& memberName, const std::string& folder,
                 const UnzipLimits& limits = {});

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
