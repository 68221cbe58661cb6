// Opening addresses: the scheme filter, and the opener started with the address
// as its one argument, never through a shell.
#include "platform/sys/OpenUrl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

TEST(OpenUrl, OnlyWebAndMailAddressesAreOpened) {
  struct Case {
    const char* address;
    bool openable;
  };
  const Case cases[] = {
      {"http://example.com", true},
      {"HTTPS://example.com/a?b=c", true},
      {"mailto:ann@example.com", true},
      {"MailTo:ann@example.com", true},
      {"http://", false},  // nothing after the scheme
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"www.example.com", false},
      {"http:/example.com", false},
      {" http://example.com", false},
      {"--help", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOpenableUrl(c.address), c.openable) << c.address;
    if (!c.openable) {
      EXPECT_EQ(OpenUrl(c.address), 0) << c.address;
    }
  }
}

class OpenerTest : public ::testing::Test {
 protected:
  // A stand-in opener first on the search path: it writes the number of its
  // arguments and each argument on a line of its own to calls/<pid>.
  OpenerTest() : path_("PATH", (folder_.Path() + ":" + OldPath()).c_str()) {
    std::filesystem::create_directory(folder_ / "calls");
    const std::string script = folder_.Write(
        "xdg-open", "#!/bin/sh\nout='" + folder_.Path() + "calls/'$$\nprintf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\n" +
                        "mv \"$out.tmp\" \"$out\"\n");
    ::chmod(script.c_str(), 0755);
  }
  static std::string OldPath() {
    const char* old = std::getenv("PATH");
    return old ? old : "/usr/bin:/bin";
  }
  // The calls the opener recorded, waiting (bounded) until `count` are there.
  std::vector<std::string> Calls(size_t count) {
    std::vector<std::string> calls;
    for (int i = 0; i < 1000 && calls.size() < count; ++i) {
      calls.clear();
      for (const auto& entry : std::filesystem::directory_iterator(folder_ / "calls")) {
        if (entry.path().extension() == ".tmp") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        calls.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (calls.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return calls;
  }

  TempFolder folder_;
  EnvGuard path_;
};

TEST_F(OpenerTest, TheAddressIsTheOpenersOnlyArgumentAndNoShellReadsIt) {
  const std::string trap = folder_ / "trap";
  const std::string address = "http://example.com/a b;touch " + trap + "|$(touch " + trap + ")`touch " + trap +
                              "`'\"&>" + trap;
  EXPECT_EQ(OpenUrl("file:///etc/passwd"), 0);
  EXPECT_GT(OpenUrl(address), 0);
  EXPECT_EQ(Calls(1), std::vector<std::string>{"1\n" + address + "\n"});
  EXPECT_FALSE(std::filesystem::exists(trap));
}

TEST_F(OpenerTest, AMissingOpenerIsNoError) {
  EnvGuard empty("PATH", (folder_ / "calls").c_str());
  EXPECT_EQ(OpenUrl("https://example.com"), 0);
}

}  // namespace
}  // namespace morvel
