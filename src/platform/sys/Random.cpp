// The program-wide generator: a 64-bit permuted congruential generator (PCG32),
// small, fast and of good statistical quality.
#include "platform/sys/Random.h"

#include <chrono>
#include <mutex>

namespace morvel {

namespace {

struct Generator {
  std::mutex lock;
  uint64_t state = 0x853c49e6748fea9bULL;

  uint32_t Next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
  }

  void Seed(uint64_t seed) {
    state = 0;
    Next();
    state += seed;
    Next();
  }
};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

// One draw; the caller holds the generator's lock.
int32_t Draw(Generator& g, int32_t n) {
  uint32_t draw = g.Next();
  if (n <= 0) return 0;
  // Rejection keeps the draw exactly uniform: values in the incomplete last
  // block of n, all below n, are drawn again. Only a draw below n can be one
  // of them, so the division that finds the block is needed only then.
  const uint32_t bound = static_cast<uint32_t>(n);
  if (draw < bound) {
    const uint32_t threshold = (0u - bound) % bound;
    while (draw < threshold) draw = g.Next();
  }
  return static_cast<int32_t>(draw % bound);
}

}  // namespace

void Randomize() {
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> guard(g.lock);
  g.Seed(static_cast<uint64_t>(now));
}

void RandSeed(uint32_t seed) {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> guard(g.lock);
  g.Seed(seed);
}

int32_t Random(int32_t n) {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> guard(g.lock);
  return Draw(g, n);
}

RandomRun::RandomRun() { TheGenerator().lock.lock(); }

RandomRun::~RandomRun() { TheGenerator().lock.unlock(); }

int32_t RandomRun::operator()(int32_t n) { return Draw(TheGenerator(), n); }

}  // namespace morvel
