/*
 * Checks where the program finds its folders and what it accepts as a private one. The
 * private-folder tests build good and bad candidates inside a TempFolder; others steer the lookup
 * through environment variables, which EnvGuard puts back when its block ends. Environment and
 * current folder belong to the whole process, so a test that changes them must restore them before
 * the next one runs.
 */
#include "platform/sys/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

TEST(PrivateFolder, IsCreatedPrivateAndReusedWhenItIsOurs) {
  TempFolder dir;
  std::string folder = dir / "private";
  EXPECT_EQ(EnsurePrivateFolder(folder), folder + "/");
  struct stat st;
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(EnsurePrivateFolder(folder + "/"), folder + "/");
}

TEST(PrivateFolder, RefusesASymlinkAFileAndAForeignFolder) {
  TempFolder dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
  // The target itself is a 0700 folder, so the link is the only ground for refusal.
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
  EXPECT_THROW(EnsurePrivateFolder(dir / "link"), UnsafeFolderError);
  dir.Write("file", "");
  EXPECT_THROW(EnsurePrivateFolder(dir / "file"), UnsafeFolderError);
  EXPECT_THROW(EnsurePrivateFolder(dir / "no/parent"), UnsafeFolderError);

  std::string foreign = dir / "foreign";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  // A group of -1 leaves the group unchanged. Without root the chown fails and the test ends as
  // skipped, after the checks above have run.
  if (::chown(foreign.c_str(), ::getuid() + 1, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "handing a folder to another user needs root";
  }
  EXPECT_THROW(EnsurePrivateFolder(foreign), UnsafeFolderError);
}

TEST(PrivateFolder, UsesTheRuntimeFolderWhenTheSessionHasOne) {
  TempFolder dir;
  std::string runtime = dir / "run";
  // The folder does not exist yet, so the call has to create it.
  EnvGuard guard("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EQ(PrivateTempFolder(), runtime + "/");
  EXPECT_TRUE(std::filesystem::is_directory(runtime));
}

TEST(PrivateFolder, FallsBackToAPerUserFolderInTmp) {
  EnvGuard guard("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(PrivateTempFolder(), "/tmp/morvel-" + std::to_string(::getuid()) + "/");
}

TEST(Folders, SystemAndDataFoldersFollowTheEnvironment) {
  {
    EnvGuard data("XDG_DATA_HOME", "/data/home");
    EnvGuard system("MORVEL_SYSTEM_DIR", nullptr);
    EXPECT_EQ(DataFolder(), "/data/home/morvel/");
    EXPECT_EQ(SystemFolder(), "/data/home/morvel/system/");
  }
  {
    EnvGuard home("HOME", "/home/someone");
    // A relative XDG_DATA_HOME is passed over, and the path is built from HOME.
    EnvGuard data("XDG_DATA_HOME", "relative/is/ignored");
    EnvGuard system("MORVEL_SYSTEM_DIR", "/opt/sys");
    EXPECT_EQ(DataFolder(), "/home/someone/.local/share/morvel/");
    EXPECT_EQ(SystemFolder(), "/opt/sys/");
  }
}

TEST(Folders, ProgramFileIsThisTestExecutable) {
  std::string self = ProgramFile();
  EXPECT_EQ(self.substr(self.rfind('/') + 1), "test_platform");
}

TEST(Folders, CurrentFolderAlsoBeyondTheUsualPathLength) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const fs::path saved = fs::current_path();
  fs::current_path(folder.Path());
  // Asked back from the system, since the temporary path may itself run through a symlink.
  std::string expected = fs::current_path().string();
  EXPECT_EQ(CurrentFolder(), expected + "/");
  // Twenty-five levels of 200 characters: longer than a 4096-byte buffer.
  const std::string part(200, 'd');
  // Each level adds 201 characters with its slash, 25 * 201 = 5025. The steps are relative because
  // one call with the full path would exceed the system's limit.
  int depth = 0;
  for (; depth < 25; ++depth) {
    fs::create_directory(part);
    fs::current_path(part);
    expected += "/" + part;
  }
  EXPECT_GT(expected.size(), 4096u);
  EXPECT_EQ(CurrentFolder(), expected + "/");
  // Climb out level by level: the whole path is too long for one call.
  for (; depth > 0; --depth) {
    fs::current_path("..");
    fs::remove(part);
  }
  fs::current_path(saved);
}

}  // namespace
}  // namespace morvel
