// The program-wide pseudo-random generator. Every random choice of the program
// draws from this one stream, so a test that seeds it sees the same choices.
#pragma once

#include <cstdint>

namespace morvel {

// Reseeds the generator from the clock.
void Randomize();

// Sets the seed; the same seed gives the same sequence.
void RandSeed(uint32_t seed);

// Uniform in [0, n); 0 for n <= 0. Every call advances the generator, also for n <= 0.
int32_t Random(int32_t n);

// A run of draws for loops that make many: it holds the generator while it
// lives, so the loop pays for one lock, and draws exactly what the same calls
// of Random would, in the same order. Other threads' draws wait for it to end;
// Random itself must not be called on the thread while a run lives.
class RandomRun {
 public:
  RandomRun();
  ~RandomRun();
  RandomRun(const RandomRun&) = delete;
  RandomRun& operator=(const RandomRun&) = delete;

  int32_t operator()(int32_t n);  // as Random(n)
};

}  // namespace morvel
