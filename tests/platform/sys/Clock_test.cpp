/*
 * Checks that TickCount is the monotonic clock in milliseconds, cut to 32 bits, by reading that
 * clock directly between two calls.
 */
#include "platform/sys/Clock.h"

#include <time.h>

#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(TickCount, FollowsTheMonotonicClockInMilliseconds) {
  struct timespec ts;
  uint32_t before = TickCount();
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint32_t after = TickCount();
  uint32_t expected = static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
  // Unsigned differences stay right across a wrap: 5 - 0xFFFFFFFE is 7.
  EXPECT_LE(static_cast<uint32_t>(expected - before), static_cast<uint32_t>(after - before));
  EXPECT_LE(static_cast<uint32_t>(after - expected), static_cast<uint32_t>(after - before));
}

}  // namespace
}  // namespace morvel
