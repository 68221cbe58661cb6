// What the processor offers the vector kernels, found once at run time, and the
// one switch that decides whether x86 vector code is compiled at all.
//
// The kernels come in a portable form every processor runs and, on x86, forms
// for wider instructions. A kernel's caller picks the form once per copy, frame
// or row through Cpu::Use(), with an ordinary branch or function pointer: an
// indirect function resolved by the loader crashes the thread checker's start-up.
#pragma once

#include <cstdint>

// The build sets MORVEL_VECTOR to 0 to leave out every x86 vector kernel, as a
// machine of another architecture builds the tree; it is on otherwise.
#ifndef MORVEL_VECTOR
#define MORVEL_VECTOR 1
#endif

#if MORVEL_VECTOR && (defined(__x86_64__) || defined(__i386__))
#define MORVEL_X86_VECTORS 1
// Compiles one function for the named instruction sets; it may only run once
// Cpu::Use() has reported them.
#define MORVEL_TARGET(features) __attribute__((target(features)))
#else
#define MORVEL_X86_VECTORS 0
#endif

namespace morvel {

class Cpu {
 public:
  // The vector instructions the kernels use; each level has all those below it.
  enum class Level : uint8_t {
    kPortable,    // plain C++
    kSsse3,       // byte shuffles within 16 bytes
    kAvx2,        // 32-byte integer and double lanes
    kAvx512Vbmi,  // byte permutes across 64-byte registers
  };

  // The highest level this processor has, kPortable when the build has no
  // vector kernels. Found on the first call.
  static Level Detected();

  // The level the kernels may use: the detected one, capped by Limit().
  static Level Use() {
    const Level detected = Detected(), limit = Limit();
    return limit < detected ? limit : detected;
  }

  // A cap on the level in use, for tests that check the narrower kernels on a
  // processor that has wider ones; nothing else lowers it. Tests set it from
  // one thread while no drawing runs.
  static Level Limit();
  static void SetLimit(Level limit);
};

const char* CpuLevelName(Cpu::Level level);

}  // namespace morvel
