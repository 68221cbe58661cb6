// Picture files found by fuzzing the decoders. Each must end in bounded time
// with a clear error (or a picture), print next to nothing, and stay far below
// the memory a hostile header asks for. Each decode runs in a child process, so
// that a hang is cut off by a bounded guard and the peak memory measured is the
// decode's own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/image/Decode.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::TempFolder;

struct Outcome {
  bool finished = false;  // the child ended by itself
  char result = '?';      // 'E' clear error, 'P' picture, 'X' any other exception
  long peakGrowthKb = 0;  // growth of the child's peak resident size during the decode
  std::string stderrText;
};

Outcome DecodeInChild(const std::string& path, const std::string& errFile) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (std::freopen(errFile.c_str(), "w", stderr) == nullptr) _exit(3);
    alarm(20);  // a bounded guard: a decode that hangs is killed
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    char result = 'X';
    try {
      DecodeGeneral(path);
      result = 'P';
    } catch (const ImageError& e) {
      result = std::strlen(e.what()) > 0 ? 'E' : 'X';
    } catch (...) {
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long growth = after.ru_maxrss - before.ru_maxrss;
    std::fflush(stderr);
    if (write(fds[1], &result, 1) != 1 || write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  Outcome out;
  int status = 0;
  waitpid(pid, &status, 0);
  out.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (out.finished) {
    EXPECT_EQ(read(fds[0], &out.result, 1), 1);
    EXPECT_EQ(read(fds[0], &out.peakGrowthKb, sizeof out.peakGrowthKb), static_cast<ssize_t>(sizeof out.peakGrowthKb));
  }
  close(fds[0]);
  if (FILE* f = std::fopen(errFile.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.stderrText.append(buf, n);
    std::fclose(f);
  }
  return out;
}

TEST(HostileImages, EndWithAClearErrorQuietlyAndInLittleMemory) {
  TempFolder dir;
  for (const char* name : {"png-trns-crc-loop.png", "tiff-4g-by-4g.tif", "tiff-size-tag-twice.tif"}) {
    SCOPED_TRACE(name);
    const Outcome o = DecodeInChild(std::string(MORVEL_SOURCE_DIR "/tests/data/hostile/") + name, dir / "stderr.txt");
    ASSERT_TRUE(o.finished) << "the decode did not end by itself";
    EXPECT_EQ(o.result, 'E');
    EXPECT_LT(o.peakGrowthKb, 100 * 1024) << "peak memory grew by " << o.peakGrowthKb << " KiB";
    EXPECT_LT(o.stderrText.size(), 512u) << o.stderrText.substr(0, 512);
  }
}

}  // namespace
}  // namespace morvel
