// Process-end clean-up: the registered folders are emptied at exit and when the
// process is ended by a signal, which still ends it.
#include "platform/sys/Signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace morvel {
namespace {

// Forks child processes, ends them in different ways, and lets the parent judge what remains on
// disk. SetUp builds a folder tree; the child registers folders, fills them and dies; the parent
// reads the wait status first and the files second. The fork keeps the deadly signal away from the
// test runner. Parent and child hold separate copies of root_, but the files behind that path are
// common to both.
class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("morvel-signals-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "x" / "tmp");
    fs::create_directories(root_ / "x" / "keep");
    fs::create_directories(root_ / "outside");
    Touch(root_ / "outside" / "target");
    Touch(root_ / "x" / "keep" / "inner");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Touch(const fs::path& path) { std::ofstream(path) << "data"; }

  // Fills the folders the way a run does, then ends the child with `howToEnd`.
  int RunChild(void (*howToEnd)()) {
    pid_t pid = fork();
    if (pid == 0) {
      // Registered before the files exist, so the clean-up has to find them when the process ends,
      // not now.
      EmptyFoldersAtProcessEnd({(root_ / "x").string(), (root_ / "x" / "tmp").string()});
      Touch(root_ / "x" / "a.jpg");
      Touch(root_ / "x" / "a.jpg~");
      Touch(root_ / "x" / "tmp" / "t");
      fs::create_symlink(root_ / "outside" / "target", root_ / "x" / "link");
      howToEnd();
      // Reached only if howToEnd returns. The status is then an exit with 99, which fails each
      // caller's check, and _exit keeps the child from running on into the test runner's code.
      _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  void ExpectCleaned() {
    EXPECT_FALSE(fs::exists(root_ / "x" / "a.jpg"));
    EXPECT_FALSE(fs::exists(root_ / "x" / "a.jpg~"));
    EXPECT_FALSE(fs::exists(root_ / "x" / "tmp" / "t"));
    // is_symlink looks at the link itself; exists would follow it to the target.
    EXPECT_FALSE(fs::is_symlink(root_ / "x" / "link"));
    // Folders stay, and nothing outside the registered folders is touched.
    EXPECT_TRUE(fs::is_directory(root_ / "x" / "tmp"));
    // "keep" lies below a registered folder but is not registered itself, so emptying must not
    // descend into it.
    EXPECT_TRUE(fs::exists(root_ / "x" / "keep" / "inner"));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "target"));
  }

  fs::path root_;
};

TEST_F(SignalsTest, SigtermEmptiesTheFoldersAndStillEndsTheProcess) {
  int status = RunChild([] { raise(SIGTERM); });
  // WTERMSIG means something only for a process that a signal ended, hence the ASSERT first.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ExpectCleaned();
}

TEST_F(SignalsTest, SigintEmptiesTheFoldersAndStillEndsTheProcess) {
  int status = RunChild([] { raise(SIGINT); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  ExpectCleaned();
}

TEST_F(SignalsTest, NormalExitEmptiesTheFolders) {
  int status = RunChild([] { std::exit(3); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  ExpectCleaned();
}

TEST_F(SignalsTest, FoldersAskedToGoAreRemovedOnceEmptied) {
  fs::create_directories(root_ / "own" / "tmp");
  pid_t pid = fork();
  if (pid == 0) {
    // A folder of the run's own, and one that holds something else besides.
    EmptyFoldersAtProcessEnd({(root_ / "own" / "tmp").string(), (root_ / "own").string(),
                              (root_ / "x" / "tmp").string(), (root_ / "x").string()},
                             true);
    Touch(root_ / "own" / "a.jpg");
    Touch(root_ / "own" / "tmp" / "t");
    Touch(root_ / "x" / "b.jpg");
    raise(SIGTERM);
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(root_ / "own"));
  EXPECT_FALSE(fs::exists(root_ / "x" / "tmp"));
  EXPECT_FALSE(fs::exists(root_ / "x" / "b.jpg"));
  // "x" was asked to go as well, but the unregistered "keep" still fills it, so it stays.
  EXPECT_TRUE(fs::exists(root_ / "x" / "keep" / "inner"));
}

TEST_F(SignalsTest, MissingFolderIsIgnored) {
  EmptyFolderFiles((root_ / "no-such-folder").c_str());
  Touch(root_ / "file");
  EmptyFolderFiles((root_ / "file").c_str());  // not a folder
  EXPECT_TRUE(fs::exists(root_ / "file"));
}

}  // namespace
}  // namespace morvel
