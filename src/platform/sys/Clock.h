// The monotonic millisecond clock of the program.
#pragma once

#include <cstdint>

namespace morvel {

// Milliseconds since an arbitrary fixed point, never going back; wraps around
// after 2^32 ms like the system tick count, so compare ticks by subtraction.
uint32_t TickCount();

}  // namespace morvel
