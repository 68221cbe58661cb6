#include "platform/ui/PresentPacer.h"

#include <gtest/gtest.h>

namespace morvel::ui {
namespace {

// A transition of 20 ms frames whose sends took 1 ms for 1000 pixels: the next
// frame of 1000 pixels may go 19 ms after the previous one ended, so that it ends
// 20 ms after it.
TEST(PresentPacerTest, HoldsAFrameUntilItsDelayLessTheExpectedSend) {
  PresentPacer p;
  EXPECT_FALSE(p.Holding()) << "no frame sent yet";
  p.FrameComing(20, true);
  EXPECT_FALSE(p.SendNotBefore(1000).has_value()) << "a transition's first frame goes at once";
  EXPECT_FALSE(p.Holding()) << "the first frame is announced but not sent";
  p.Sent(100, 101, 1000);
  EXPECT_TRUE(p.Holding()) << "a frame drawn now is held against the first";
  for (double end : {121.0, 141.0}) {
    p.FrameComing(20, false);
    ASSERT_TRUE(p.SendNotBefore(1000).has_value());
    EXPECT_DOUBLE_EQ(*p.SendNotBefore(1000), end - 1);
    p.Sent(end - 1, end, 1000);
  }
  // The expected send grows with the area: twice the pixels, twice the time.
  p.FrameComing(20, false);
  EXPECT_DOUBLE_EQ(*p.SendNotBefore(2000), 141 + 20 - 2);
}

TEST(PresentPacerTest, EstimatesTheSendFromTheRecentFramesAverage) {
  PresentPacer p;
  p.FrameComing(10, true);
  p.Sent(0, 2, 1000);  // 2 ms
  p.FrameComing(10, false);
  p.Sent(10, 14, 1000);  // 4 ms
  p.FrameComing(10, false);
  EXPECT_DOUBLE_EQ(*p.SendNotBefore(1000), 14 + 10 - 3);
  // After eight more frames of 1 ms the early ones are forgotten.
  double t = 14;
  for (int i = 0; i < 8; ++i) {
    p.FrameComing(10, false);
    t += 10;
    p.Sent(t - 1, t, 1000);
  }
  p.FrameComing(10, false);
  EXPECT_DOUBLE_EQ(*p.SendNotBefore(1000), t + 10 - 1);
}

TEST(PresentPacerTest, LeavesPlainPaintsAndNewTransitionsAlone) {
  PresentPacer p;
  EXPECT_FALSE(p.SendNotBefore(1000).has_value()) << "no frame announced";
  p.FrameComing(20, false);
  EXPECT_FALSE(p.SendNotBefore(1000).has_value()) << "no previous frame to space it from";
  p.Sent(50, 51, 1000);

  // A paint between two frames (an expose) is sent at once and moves nothing.
  EXPECT_FALSE(p.SendNotBefore(500).has_value());
  p.Sent(60, 65, 500);
  p.FrameComing(20, false);
  EXPECT_DOUBLE_EQ(*p.SendNotBefore(1000), 51 + 20 - 1);
  p.Sent(70, 71, 1000);

  // The next transition's first frame is not held against the last of this one.
  p.FrameComing(20, true);
  EXPECT_FALSE(p.SendNotBefore(1000).has_value());
}

TEST(PresentPacerTest, NeverHoldsLongerThanTheDelay) {
  PresentPacer p;
  p.FrameComing(5, true);
  p.Sent(0, 40, 100);  // a send far slower than the Delay
  p.FrameComing(5, false);
  EXPECT_DOUBLE_EQ(*p.SendNotBefore(100), 40) << "the hold ends no earlier than the previous frame did";
  p.FrameComing(5, false);
  EXPECT_DOUBLE_EQ(*p.SendNotBefore(0), 45) << "an empty send is expected to take no time";
}

}  // namespace
}  // namespace morvel::ui
