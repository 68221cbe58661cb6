// The monotonic millisecond clock of the program.
#pragma once

#include <cstdint>

namespace morvel {

// Milliseconds since an arbitrary fixed point, never going back; wraps around
// after 2^32 ms like the system tick count, so compare ticks by subtraction.
uint32_t TickCount();

// Milliseconds of the steady clock, to the nanosecond (the point is arbitrary).
double SteadyMs();

// Returns when SteadyMs() reaches `until`: a sleep to a little before it (a
// sleep may overrun by some tenths of a millisecond), then a spin for the rest.
void WaitUntilSteadyMs(double until);

}  // namespace morvel
