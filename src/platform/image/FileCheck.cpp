// Opening picture files for the decoders.
#include "platform/image/FileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/image/Decode.h"

namespace morvel {

FILE* OpenPictureFile(const std::string& path) {
  // O_NONBLOCK keeps the open itself from waiting on a pipe; the checks below
  // then refuse anything that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ImageError("cannot open picture file: " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ImageError("not a regular file: " + path);
  }
  if (st.st_size == 0) {
    ::close(fd);
    throw ImageError("empty picture file: " + path);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    throw ImageError("cannot open picture file: " + path);
  }
  return f;
}

}  // namespace morvel
