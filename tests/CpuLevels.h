// Runs a parameterised test once for each vector level it names that this
// processor has, capping the kernels at that level for the test's duration, so
// the narrower kernels are checked on processors that have the wider ones.
// A build without vector code has the portable level only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Cpu.h"

namespace morvel {

// The levels among `wanted` that this processor has.
inline std::vector<Cpu::Level> CpuLevelsAmong(std::initializer_list<Cpu::Level> wanted) {
  std::vector<Cpu::Level> out;
  for (const Cpu::Level level : wanted)
    if (level <= Cpu::Detected()) out.push_back(level);
  return out;
}

// How gtest shows a level in test lists and failures.
inline void PrintTo(Cpu::Level level, std::ostream* os) { *os << CpuLevelName(level); }

inline std::string CpuLevelParamName(const testing::TestParamInfo<Cpu::Level>& info) {
  return CpuLevelName(info.param);
}

class CpuLevelTest : public testing::TestWithParam<Cpu::Level> {
 protected:
  void SetUp() override { Cpu::SetLimit(GetParam()); }
  void TearDown() override { Cpu::SetLimit(saved_); }

 private:
  Cpu::Level saved_ = Cpu::Limit();
};

}  // namespace morvel
