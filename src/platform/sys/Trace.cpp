// The start-up trace: its clock, its switch and its lines.
#include "platform/sys/Trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace morvel::trace {
namespace {

using Clock = std::chrono::steady_clock;

// Both are set during static initialisation, before main.
const Clock::time_point start = Clock::now();

bool ReadSwitch() {
  const char* v = std::getenv("MORVEL_TRACE");
  return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

// The frame waiting for the screen, and when the previous frame of the same
// transition got there. Main thread only.
struct FrameState {
  bool pending = false;
  bool first = false;
  uint32_t delayMs = 0;
  std::optional<double> readyMargin;  // from a window that holds frames
  uint32_t transition = 0;
  double lastPresented = -1;
};
FrameState frames;

}  // namespace

namespace detail {

bool on = ReadSwitch();

void Write(std::string_view phase, std::string_view detail) {
  // One write per line, so that lines from two threads never interleave.
  std::string line = "morvel-trace ";
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.3f ", Now());
  line += ms;
  line += phase;
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Rendered(uint32_t delayMs, bool first) {
  frames.pending = true;
  frames.first = first;
  frames.delayMs = delayMs;
  frames.readyMargin.reset();
}

void Ready(double marginMs) {
  if (!frames.pending) return;
  frames.readyMargin = marginMs;
}

void Presented() {
  if (!frames.pending) return;
  frames.pending = false;
  const double now = Now();
  char detail[64];
  if (frames.first || frames.lastPresented < 0) {
    ++frames.transition;
    std::snprintf(detail, sizeof detail, "%u", frames.transition);
    Write("first-frame", detail);
  } else {
    const double late = now - frames.lastPresented - frames.delayMs;
    if (frames.readyMargin) {
      std::snprintf(detail, sizeof detail, "%.3f %u %.3f", late, frames.delayMs, *frames.readyMargin);
    } else {
      std::snprintf(detail, sizeof detail, "%.3f %u", late, frames.delayMs);
    }
    Write("frame", detail);
  }
  frames.lastPresented = now;
}

}  // namespace detail

double Now() { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

}  // namespace morvel::trace
