// The start-up trace. With MORVEL_TRACE=1 in its environment the program writes
// one line per phase of its start to standard error, and one line per frame of
// every transition after the first frame:
//
//   morvel-trace 3.512 lock
//   morvel-trace 412.907 first-frame 1
//   morvel-trace 433.150 frame 0.243 20 8.861
//
// Each line holds the milliseconds since the program started (to the
// microsecond), the phase, and what the phase adds: for "frame" the lateness in
// milliseconds (when the frame reached the screen, against the time the previous
// one did plus the transition's Delay; negative when early), the Delay and,
// from a window that holds frames to their time, how long before that time the
// frame was ready to go (negative when it was ready only after it): a late
// frame that was ready in time lost its time between the hold and the screen.
// Without the variable, each call costs one test of a flag that is set before
// main runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvel::trace {

namespace detail {
extern bool on;
void Write(std::string_view phase, std::string_view detail);
void Rendered(uint32_t delayMs, bool first);
void Ready(double marginMs);
void Presented();
}  // namespace detail

// True when the trace is on.
inline bool On() { return detail::on; }

// One line for a phase. Any thread.
inline void Phase(std::string_view phase, std::string_view detail = {}) {
  if (detail::on) detail::Write(phase, detail);
}

// A transition frame is composed; its line is written when a window next puts
// painted pixels on the screen (Presented). first marks a transition's first
// frame. Main thread.
inline void FrameRendered(uint32_t delayMs, bool first) {
  if (detail::on) detail::Rendered(delayMs, first);
}

// The frame waiting for the screen is ready marginMs before the time it is
// held to (negative: after it). Main thread.
inline void FrameReady(double marginMs) {
  if (detail::on) detail::Ready(marginMs);
}

// A window has put what it painted on the screen. Main thread.
inline void Presented() {
  if (detail::on) detail::Presented();
}

// Milliseconds since the program started.
double Now();

}  // namespace morvel::trace
