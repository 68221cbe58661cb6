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

}  // namespace morvel
