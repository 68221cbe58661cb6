#include "platform/sys/InstanceLock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

TEST(InstanceLock, OnlyOneHolderAtATime) {
  TempFolder dir;
  auto first = std::make_unique<InstanceLock>("quenforscreensaverimage", dir.Path());
  EXPECT_FALSE(first->AlreadyRunning());
  // Each lock opens the file anew, so a second one in this process competes
  // exactly like a second process would.
  EXPECT_TRUE(InstanceLock("quenforscreensaverimage", dir.Path()).AlreadyRunning());
  EXPECT_FALSE(InstanceLock("othername", dir.Path()).AlreadyRunning());

  // Another process sees it too.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(InstanceLock("quenforscreensaverimage", dir.Path()).AlreadyRunning() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  first.reset();
  EXPECT_FALSE(InstanceLock("quenforscreensaverimage", dir.Path()).AlreadyRunning());
}

TEST(InstanceLock, NoLockFileMeansNoGuardRatherThanNoStart) {
  TempFolder dir;
  EXPECT_FALSE(InstanceLock("x", dir / "missing/folder").AlreadyRunning());
  // A symlink planted under the lock's name is not followed.
  dir.Write("target", "");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "lock").c_str()), 0);
  InstanceLock planted("lock", dir.Path());
  EXPECT_FALSE(planted.AlreadyRunning());
}

}  // namespace
}  // namespace morvel
