// Reading decoded sound back in tests: WAVE files, raw captures, and two
// measures of a signal (its loudness and the frequency of a tone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvel::testing {

struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// A 16-bit PCM WAVE file; nullopt when it is not one.
std::optional<Pcm> ReadWave(const std::string& path);

// Raw little-endian 16-bit interleaved samples, as SDL's file-writing audio
// driver captures them.
Pcm ReadRaw(const std::string& path, int rate, int channels);

// Root mean square of one channel over frames [first, last), of full scale.
double Rms(const Pcm& pcm, int channel, int64_t first = 0, int64_t last = -1);

// The frequency of a tone on one channel over frames [first, last): half the
// number of zero crossings over the time between the first and the last, the
// crossing instants interpolated between samples. 0 for too few crossings.
double ToneFrequency(const Pcm& pcm, int channel, int64_t first = 0, int64_t last = -1);

}  // namespace morvel::testing
