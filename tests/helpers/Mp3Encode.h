// Test and benchmark material made on the spot: tones and short melodies as
// 16-bit PCM, encoded to MP3 by the LAME encoder library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvel::testing {

struct Tone {
  double frequency = 440.0;  // Hz
  int rate = 44100;          // sampling rate, Hz
  int channels = 2;
  int64_t frames = 44100;    // sample frames (one sample per channel)
  double amplitude = 0.5;    // of full scale
};

// The tone as interleaved signed 16-bit samples, the same on every channel.
std::vector<int16_t> SynthTone(const Tone& tone);

// Encodes interleaved samples to a constant-bitrate MP3 file with an info tag
// that records the encoder's delay and padding, so that a gapless decoder gives
// back exactly the frames that went in. False when encoding or writing fails.
bool EncodeMp3(const std::vector<int16_t>& samples, int rate, int channels, int kbps, const std::string& path);

// Sample frames of one MPEG audio frame at this sampling rate: 1152 for MPEG-1
// rates (32, 44.1, 48 kHz), 576 for the lower ones of MPEG-2 and 2.5.
int SamplesPerMpegFrame(int rate);

}  // namespace morvel::testing
