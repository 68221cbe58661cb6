// The spacing of a transition's frames on the screen. The animation thread
// starts a step every Delay milliseconds, but a frame reaches the screen only
// after it has been composed, painted and sent, and those take a little more or
// a little less time from one frame to the next. Sent as soon as they are ready,
// the frames arrive a millisecond or two early or late against one another.
//
// The pacer holds each frame after a transition's first until its previous frame
// has been on the screen for the frame's Delay, less the time the send itself is
// expected to take, so that the frames arrive Delay apart. The send's time is
// estimated per pixel from the frames sent just before, as the area that changes
// grows or shrinks in the course of a transition. A frame that is ready later
// than that is sent at once, and the next is held against it. Plain paints (an
// expose, a resize) are neither held nor counted.
//
// Times are milliseconds of the caller's clock. The pacer only computes: the
// window does the waiting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace morvel::ui {

class PresentPacer {
 public:
  // The next present is a transition frame drawn for a Delay of delayMs; first
  // marks a transition's first frame, which is sent at once.
  void FrameComing(uint32_t delayMs, bool first);
  // When a send of `pixels` pixels may start; nothing for a send to make at once.
  std::optional<double> SendNotBefore(double pixels) const;
  // A send of `pixels` pixels ran from start to end. Ends the frame announced by
  // FrameComing; a send without one changes nothing.
  void Sent(double start, double end, double pixels);
  // The frame last announced has been sent: the next one is held against it.
  bool Holding() const { return !coming_ && lastEnd_.has_value(); }

 private:
  static constexpr size_t kSamples = 8;
  bool coming_ = false;
  bool first_ = false;
  uint32_t delayMs_ = 0;
  std::optional<double> lastEnd_;             // of the previous frame of the transition
  std::array<double, kSamples> perPixel_{};   // ms per pixel of recent frames' sends
  size_t samples_ = 0;
};

}  // namespace morvel::ui
