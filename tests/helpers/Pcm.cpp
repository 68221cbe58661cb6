// WAVE and raw sample files and the two measures of the tests.
#include "helpers/Pcm.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace morvel::testing {
namespace {

// Builds the little-endian value from its top byte down: 44 AC 00 00 gives 0xAC44, or 44100. The
// unsigned cast stops bytes above 0x7F from sign-extending. The caller must know that four bytes
// exist at this offset.
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// A file that cannot be opened yields an empty string, which ReadWave turns into nullopt and
// ReadRaw into zero frames.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Samples(const char* data, size_t bytes, std::vector<int16_t>& out) {
  out.resize(bytes / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(static_cast<unsigned char>(data[2 * i]) | (static_cast<unsigned char>(data[2 * i + 1]) << 8));
}

}  // namespace

// Walks the RIFF chunks and returns at the first data chunk. The format chunk has to come before
// it, and unknown chunks are skipped.
std::optional<Pcm> ReadWave(const std::string& path) {
  const std::string b = Slurp(path);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return std::nullopt;
  Pcm pcm;
  bool format = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = Get32(b, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
      // Format tag 1 is plain integer PCM; the field at offset 14 is the bits per sample.
      if (Get16(b, body) != 1 || Get16(b, body + 14) != 16) return std::nullopt;
      pcm.channels = Get16(b, body + 2);
      pcm.rate = static_cast<int>(Get32(b, body + 4));
      format = true;
    } else if (id == "data") {
      if (!format || body + size > b.size()) return std::nullopt;
      Samples(b.data() + body, size, pcm.samples);
      return pcm;
    }
    // RIFF pads chunks to an even length, so a 5-byte body is followed 6 bytes on by the next
    // header.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

Pcm ReadRaw(const std::string& path, int rate, int channels) {
  const std::string b = Slurp(path);
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  // Drops an incomplete last frame: 10 bytes of stereo keep 8. The channel count must not be zero.
  Samples(b.data(), b.size() - b.size() % (2 * static_cast<size_t>(channels)), pcm.samples);
  return pcm;
}

double Rms(const Pcm& pcm, int channel, int64_t first, int64_t last) {
  // A negative or too large end means the end of the signal; the start is not clamped and must not
  // be negative.
  if (last < 0 || last > pcm.Frames()) last = pcm.Frames();
  if (last <= first) return 0.0;
  double sum = 0.0;
  for (int64_t i = first; i < last; ++i) {
    const double v = pcm.samples[static_cast<size_t>(i * pcm.channels + channel)] / 32768.0;
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(last - first));
}

double ToneFrequency(const Pcm& pcm, int channel, int64_t first, int64_t last) {
  if (last < 0 || last > pcm.Frames()) last = pcm.Frames();
  auto at = [&](int64_t i) { return static_cast<double>(pcm.samples[static_cast<size_t>(i * pcm.channels + channel)]); };
  double firstCross = -1.0;
  double lastCross = -1.0;
  int64_t crossings = 0;
  for (int64_t i = first + 1; i < last; ++i) {
    const double a = at(i - 1);
    const double b = at(i);
    // Zero counts as positive, so the samples -5, 0, 5 make one crossing, not two. The differing
    // signs also keep a - b from being zero below.
    if ((a < 0.0 && b >= 0.0) || (a >= 0.0 && b < 0.0)) {
      // Linear interpolation: from 100 to -300 the line meets zero a quarter of the way to the
      // next sample.
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (firstCross < 0.0) firstCross = t;
      lastCross = t;
      ++crossings;
    }
  }
  if (crossings < 3 || lastCross <= firstCross) return 0.0;
  // N crossings span N - 1 half periods: 441 crossings over 0.5 s give 440 / 2 / 0.5 = 440 Hz.
  return static_cast<double>(crossings - 1) / 2.0 / ((lastCross - firstCross) / pcm.rate);
}

}  // namespace morvel::testing
