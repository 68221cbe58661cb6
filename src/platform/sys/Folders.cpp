// Per-user folders on Linux, after the XDG base-directory rules.
#include "platform/sys/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sys/Paths.h"

namespace morvel {

namespace {

// An unset variable and an empty one look the same to the callers.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (home.empty()) {
    // Without HOME the user database is asked; the result stays empty when it has no entry for
    // this user.
    if (const struct passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  return home;
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* name, const char* fallbackBelowHome) {
  std::string value = Env(name);
  if (!value.empty() && value[0] == '/') return IncludeTrailingSeparator(value);
  // With the home "/home/user" and ".local/share/" this gives "/home/user/.local/share/". The
  // fallback must bring its own trailing "/", as none is added after it.
  return IncludeTrailingSeparator(HomeFolder()) + fallbackBelowHome;
}

}  // namespace

std::string EnsurePrivateFolder(const std::string& folder) {
  // Trailing slashes must go before the lstat below: with one left, a symlink would be resolved to
  // its folder and the symlink test would miss it.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // An existing entry is no error yet; the tests below decide whether it is acceptable. Only the
  // last level is created, so a missing parent throws.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    throw UnsafeFolderError("cannot create private folder " + path + ": " + std::strerror(errno));
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    throw UnsafeFolderError("cannot inspect private folder " + path + ": " + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) throw UnsafeFolderError("private folder is a symlink: " + path);
  if (!S_ISDIR(st.st_mode)) throw UnsafeFolderError("private folder is not a folder: " + path);
  if (st.st_uid != ::getuid()) throw UnsafeFolderError("private folder belongs to another user: " + path);
  return IncludeTrailingSeparator(path);
}

std::string PrivateTempFolder() {
  std::string runtime = Env("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime[0] == '/') return EnsurePrivateFolder(runtime);
  // The user id keeps users apart: user 1000 gets /tmp/morvel-1000/.
  return EnsurePrivateFolder("/tmp/morvel-" + std::to_string(::getuid()));
}

std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share/") + "morvel/"; }

std::string SystemFolder() {
  std::string over = Env("MORVEL_SYSTEM_DIR");
  if (!over.empty()) return IncludeTrailingSeparator(over);
  return DataFolder() + "system/";
}

std::string ProgramFile() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither ends the text with a NUL nor reports truncation, so a result that fills the
  // buffer may be cut and counts as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

std::string CurrentFolder() {
  // A path longer than the buffer gives ERANGE: try again with a larger one.
  for (size_t size = 4096; size <= (size_t{1} << 20); size *= 4) {
    // The sizes tried are 4096, 16384, 65536, 262144 and 1048576 bytes; after the last the path
    // counts as unreadable.
    std::string buffer(size, '\0');
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd ends the path with a NUL; the unused rest of the buffer must go before a "/" is
      // appended.
      buffer.resize(std::strlen(buffer.c_str()));
      return IncludeTrailingSeparator(buffer);
    }
    if (errno != ERANGE) return {};
  }
  return {};
}

}  // namespace morvel
