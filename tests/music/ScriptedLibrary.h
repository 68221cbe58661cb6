// The stand-in decoder library of tests/helpers/scripted_mpegdll.c, copied to
// where a test wants the player to find it and loaded once more by the test to
// steer it: the player and the test then share the one loaded copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/DynLib.h"
#include "platform/ui/headless/HeadlessApplication.h"

namespace morvel::testing {

class ScriptedLibrary {
 public:
  // Copies the library at `source` to `path` and loads it from there.
  ScriptedLibrary(const std::string& source, const std::string& path) {
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(lib_.LoadFile(path)) << path;
    reset_ = reinterpret_cast<void (*)()>(lib_.Symbol("ScriptReset"));
    fail_ = reinterpret_cast<void (*)(const char*, int32_t)>(lib_.Symbol("ScriptFail"));
    setClock_ = reinterpret_cast<void (*)(uint32_t (*)())>(lib_.Symbol("ScriptSetClock"));
    log_ = reinterpret_cast<const char* (*)()>(lib_.Symbol("ScriptLog"));
    EXPECT_TRUE(reset_ && fail_ && setClock_ && log_);
    if (reset_) reset_();
  }

  // Plays are timed by the headless clock of app.
  void UseClockOf(ui::HeadlessApplication& app) {
    clockApp_ = &app;
    setClock_([] { return clockApp_->DrivenClock().TickCount(); });
  }
  void Fail(const std::string& exportName, int32_t code) { fail_(exportName.c_str(), code); }

  // The calls so far, one an entry; with prefix, only those that start with it.
  std::vector<std::string> Calls(const std::string& prefix = "") const {
    std::vector<std::string> calls;
    std::istringstream in(log_());
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) calls.push_back(line);
    return calls;
  }

 private:
  static inline ui::HeadlessApplication* clockApp_ = nullptr;
  DynLib lib_;
  void (*reset_)() = nullptr;
  void (*fail_)(const char*, int32_t) = nullptr;
  void (*setClock_)(uint32_t (*)()) = nullptr;
  const char* (*log_)() = nullptr;
};

}  // namespace morvel::testing
