// Exclusive creation through mkstemps: the kernel picks a free name under
// O_CREAT | O_EXCL with mode 0600.
#include "platform/sys/TempFile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace morvel {

std::optional<std::string> WriteUniqueFile(const std::string& prefix, const std::string& suffix,
                                           std::string_view data) {
  // mkstemps takes the suffix length as an int, so a longer one is refused before the cast below
  // could change it.
  if (suffix.size() > INT_MAX) return std::nullopt;
  std::string name = prefix + "XXXXXX" + suffix;
  // mkstemps overwrites the six X characters in place, so it needs a writable, null-terminated
  // copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  std::string path(buffer.data());
  const char* p = data.data();
  size_t left = data.size();
  bool ok = true;
  while (left > 0) {
    // A write may take only part of the data; the loop goes on from there.
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlink(path.c_str());
    return std::nullopt;
  }
  return path;
}

}  // namespace morvel
