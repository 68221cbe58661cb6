// Processor detection for the vector kernels.
#include "platform/Cpu.h"

#include <atomic>

namespace morvel {

namespace {

Cpu::Level Detect() {
#if MORVEL_X86_VECTORS
  // Detection may run before every constructor has (a test's parameters);
  // the features must be read first then.
  __builtin_cpu_init();
  // __builtin_cpu_supports also checks that the system saves the wide
  // registers, so a level found here is one the kernels may run.
  if (!__builtin_cpu_supports("ssse3")) return Cpu::Level::kPortable;
  if (!__builtin_cpu_supports("avx2")) return Cpu::Level::kSsse3;
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx512vbmi"))
    return Cpu::Level::kAvx2;
  return Cpu::Level::kAvx512Vbmi;
#else
  return Cpu::Level::kPortable;
#endif
}

std::atomic<Cpu::Level> g_limit{Cpu::Level::kAvx512Vbmi};

}  // namespace

Cpu::Level Cpu::Detected() {
  static const Level detected = Detect();
  return detected;
}

Cpu::Level Cpu::Limit() { return g_limit.load(std::memory_order_relaxed); }

void Cpu::SetLimit(Level limit) { g_limit.store(limit, std::memory_order_relaxed); }

const char* CpuLevelName(Cpu::Level level) {
  switch (level) {
    case Cpu::Level::kPortable: return "Portable";
    case Cpu::Level::kSsse3: return "Ssse3";
    case Cpu::Level::kAvx2: return "Avx2";
    case Cpu::Level::kAvx512Vbmi: return "Avx512Vbmi";
  }
  return "?";
}

}  // namespace morvel
