// The real program without any picture to show: a bare run-time copied into an
// empty folder (no settings file, no sample folder) runs full screen on SDL's
// off-screen display. It must say once on standard error what it looked for
// and where, and then rest: its processor time stays low while it runs on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <algorithm>
#include <string>
#include <thread>

#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

// User plus system time of a process in clock ticks, from /proc.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(BareRuntime, SaysOnceThatThereIsNothingToShowAndRests) {
  TempFolder dir;
  const std::string program = dir / "myshow";
  std::filesystem::copy_file(MORVEL_EXE, program);
  const std::string errFile = dir / "stderr.txt";

  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    execl(program.c_str(), program.c_str(), "/s", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);

  // Bounded guard: the line must come within 30 s of wall time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string err;
  while (std::chrono::steady_clock::now() < deadline) {
    err = ReadAll(errFile);
    if (err.find('\n') != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(5));  // the period watched, not a timing claim
  const long after = CpuTicks(pid);
  err = ReadAll(errFile);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);

  EXPECT_NE(err.find("no picture to show"), std::string::npos) << err;
  EXPECT_NE(err.find(dir / "myshow.002"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  ASSERT_GE(before, 0);
  ASSERT_GE(after, 0);
  // A busy loop would use all of the 5 s; resting, the program wakes only for
  // its timers. Allow a tenth of it.
  EXPECT_LT(after - before, sysconf(_SC_CLK_TCK) / 2) << "processor ticks used while resting: " << after - before;
}

}  // namespace
}  // namespace morvel
