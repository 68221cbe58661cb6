// Files and folders on POSIX.
#include "platform/sys/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/sys/Paths.h"

namespace morvel {

namespace {

// write may accept fewer bytes than it was given, so each pass drops the accepted front and offers
// the rest: of 10 bytes with 4 accepted, 6 go into the next call. Empty data succeeds without a
// call.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      // A signal came before any byte was taken, so the same range is offered again.
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates a uniquely named empty file beside `path`; returns its descriptor and
// sets `tempPath`, or -1.
int CreateTempBeside(const std::string& path, std::string& tempPath) {
  // mkstemp overwrites the six X in place, so the template must be a writable string, which
  // afterwards holds the real name. Staying in the folder of `path` keeps both names on one file
  // system, which rename requires.
  tempPath = path + ".XXXXXX";
  int fd = ::mkstemp(tempPath.data());
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// Writes `data` into a fresh temporary file and renames it onto `path`.
bool ReplaceWith(const std::string& path, std::string_view data, bool durable) {
  std::string tempPath;
  int fd = CreateTempBeside(path, tempPath);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data) && (!durable || ::fsync(fd) == 0);
  // mkstemp creates 0600: a file that is replaced keeps its permissions, a new
  // one gets those of an ordinary file of its owner.
  struct stat old;
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  // The close comes first in the expression so that the descriptor is released even after a failed
  // write. Its own failure counts too, since some file systems report a write error only here.
  ok = (::close(fd) == 0) && ok;
  // Until this rename `path` still has its old content; a failure before or in it costs only the
  // temporary file.
  if (ok) ok = ::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  if (durable) {
    // The rename itself must reach the disk, or a crash could bring back the old name.
    std::string folder = ExtractFilePath(path);
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place here, so a folder that cannot be opened or flushed does
    // not turn the result into a failure.
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
  }
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CopyFileReplace(const std::string& from, const std::string& to) {
  // The source is read completely before the target is touched, so an unreadable source leaves
  // `to` as it was.
  std::optional<std::string> data = ReadWholeFile(from);
  if (!data) return false;
  return ReplaceWith(to, *data, false);
}

bool MoveFileReplace(const std::string& from, const std::string& to) {
  // rename does not cross file systems, and there is no fallback to copying: such a move returns
  // false.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
  struct stat st;
  // lstat looks at the entry itself, so a symlink to a folder is deleted as a link while a real
  // folder is refused.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool SetAttributesNormal(const std::string& path) {
  struct stat st;
  // chmod follows symlinks; accepting only what lstat calls a regular file keeps the change off a
  // link's target.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Bits are only added: 0444 becomes 0644, and 0555 becomes 0755.
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string native = ToNativePath(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (DirectoryExists(native)) return true;
  std::string parent = ExtractFilePath(native);
  // Parents are made first, from the top down. The recursion ends at a folder that exists, at a
  // bare name (empty parent) or at "/", which is its own parent.
  if (!parent.empty() && parent != native && !ForceDirectories(parent)) return false;
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  // Another process may have made the folder since the test above; that is a success, but a file
  // of that name is not.
  return errno == EEXIST && DirectoryExists(native);
}

std::vector<FolderEntry> ListFolder(const std::string& folder, ListWhat what) {
  std::vector<FolderEntry> result;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return result;
  std::string base = IncludeTrailingSeparator(folder);
  while (struct dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // lstat does not follow links, so a symlink to a folder is listed as a file.
    bool isFolder = ::lstat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (isFolder && what == ListWhat::Files) continue;
    result.push_back({std::move(name), isFolder});
  }
  ::closedir(dir);
  // readdir gives no useful order. Names compare by byte value, so "B" comes before "a".
  std::sort(result.begin(), result.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return result;
}

std::optional<DiskSpace> QueryDiskSpace(const std::string& path) {
  struct statvfs fs;
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  // statvfs counts its blocks in units of f_frsize; f_bsize stands in only when that is zero.
  const uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  return DiskSpace{static_cast<uint64_t>(fs.f_bavail) * unit, static_cast<uint64_t>(fs.f_blocks) * unit};
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // open succeeds on a folder when only reading is asked for, so folders are turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  char buffer[65536];
  // Reading runs to the end of the data instead of relying on st_size, which is 0 for many files
  // under /proc. An empty file gives an empty string, not nullopt.
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
  // The old content is gone as soon as this succeeds, so a failed write leaves a partial file. The
  // mode applies only to a newly created file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  return (::close(fd) == 0) && ok;
}

bool WriteFileAtomic(const std::string& path, std::string_view data) { return ReplaceWith(path, data, true); }

}  // namespace morvel
