/*
 * Turns announced frames and measured sends into a start time for the next send: FrameComing arms
 * the pacer, SendNotBefore reads the end and cost of earlier sends, and Sent records both and
 * disarms it.
 */
#include "platform/ui/PresentPacer.h"

#include <algorithm>

namespace morvel::ui {

void PresentPacer::FrameComing(uint32_t delayMs, bool first) {
  coming_ = true;
  first_ = first;
  delayMs_ = delayMs;
}

std::optional<double> PresentPacer::SendNotBefore(double pixels) const {
  if (!coming_ || first_ || !lastEnd_) return std::nullopt;
  double send = 0;
  const size_t n = std::min(samples_, kSamples);
  if (n > 0) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += perPixel_[i];
    // At 0.00001 ms per pixel, 500000 pixels cost 5 ms, so a 40 ms Delay lets the send start 35 ms
    // after lastEnd_.
    send = sum / static_cast<double>(n) * std::max(pixels, 0.0);
  }
  // Never held longer than the Delay itself, whatever the estimate says.
  return *lastEnd_ + static_cast<double>(delayMs_) - std::clamp(send, 0.0, static_cast<double>(delayMs_));
}

void PresentPacer::Sent(double start, double end, double pixels) {
  if (!coming_) return;
  coming_ = false;
  lastEnd_ = end;
  if (pixels > 0 && end >= start) perPixel_[samples_++ % kSamples] = (end - start) / pixels;
}

}  // namespace morvel::ui
