// The single-instance rule: one lock file per name in the private temporary
// folder, held with flock for the life of the process. The kernel drops the
// lock when the process ends, however it ends, so a crashed copy never blocks
// the next start.
#pragma once

#include <string>
#include <string_view>

namespace morvel {

class InstanceLock {
 public:
  // Tries to take the lock `name` in `folder` (PrivateTempFolder() when empty).
  // A lock file that cannot be created at all does not count as another copy:
  // the program then runs without the guard.
  explicit InstanceLock(std::string_view name, std::string folder = {});
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another holder has the lock.
  bool AlreadyRunning() const { return alreadyRunning_; }

 private:
  int fd_ = -1;
  bool alreadyRunning_ = false;
};

}  // namespace morvel
