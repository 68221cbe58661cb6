// The single-instance lock on POSIX.
#include "platform/sys/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys/Folders.h"
#include "platform/sys/Paths.h"

namespace morvel {

InstanceLock::InstanceLock(std::string_view name, std::string folder) {
  if (folder.empty()) {
    try {
      folder = PrivateTempFolder();
    } catch (const UnsafeFolderError&) {
      return;
    }
  }
  std::string path = IncludeTrailingSeparator(folder) + std::string(name);
  // O_NOFOLLOW: a symlink planted under the lock's name is not followed.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    alreadyRunning_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace morvel
