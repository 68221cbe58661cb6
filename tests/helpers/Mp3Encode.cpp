// Synthesised tones and their MP3 encoding through LAME.
#include "helpers/Mp3Encode.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace morvel::testing {

// The phase is zero at frame 0 and grows by 2 pi * frequency / rate per frame, so 440 Hz at 44100
// takes about 100.2 frames a cycle. An amplitude between 0 and 1 keeps the peak, amplitude *
// 32767, within 16 bits.
std::vector<int16_t> SynthTone(const Tone& tone) {
  std::vector<int16_t> samples(static_cast<size_t>(tone.frames) * tone.channels);
  const double step = 2.0 * std::numbers::pi * tone.frequency / tone.rate;
  for (int64_t i = 0; i < tone.frames; ++i) {
    const auto v = static_cast<int16_t>(std::lround(std::sin(step * static_cast<double>(i)) * tone.amplitude * 32767.0));
    for (int c = 0; c < tone.channels; ++c) samples[static_cast<size_t>(i) * tone.channels + c] = v;
  }
  return samples;
}

bool EncodeMp3(const std::vector<int16_t>& samples, int rate, int channels, int kbps, const std::string& path) {
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  if (!lame) return false;
  lame_set_in_samplerate(lame.get(), rate);
  lame_set_out_samplerate(lame.get(), rate);
  lame_set_num_channels(lame.get(), channels);
  lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame.get(), kbps);
  lame_set_quality(lame.get(), 5);
  lame_set_bWriteVbrTag(lame.get(), 1);
  if (lame_init_params(lame.get()) < 0) return false;

  // Opened for reading as well as writing, because lame_mp3_tags_fid looks at the start of the
  // file before it puts the tag there.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w+b"), std::fclose);
  if (!file) return false;
  const int frames = static_cast<int>(samples.size() / channels);
  // LAME's worst case is 1.25 bytes per sample frame plus 7200; the rest is spare. For 44100
  // frames that makes 55125 + 7200 + 16384 = 78709 bytes.
  std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
  int bytes = 0;
  if (channels == 1) {
    bytes = lame_encode_buffer(lame.get(), samples.data(), samples.data(), frames, out.data(), static_cast<int>(out.size()));
  } else {
    bytes = lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(samples.data()), frames, out.data(),
                                           static_cast<int>(out.size()));
  }
  if (bytes < 0 || std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) != static_cast<size_t>(bytes))
    return false;
  // The encoder still holds back its last samples here. Flushing pads and emits them, and only
  // then are the totals for the info tag final.
  bytes = lame_encode_flush(lame.get(), out.data(), static_cast<int>(out.size()));
  if (bytes < 0 || std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) != static_cast<size_t>(bytes))
    return false;
  // The info tag goes into the first frame, which was written empty for it.
  lame_mp3_tags_fid(lame.get(), file.get());
  return std::fflush(file.get()) == 0;
}

int SamplesPerMpegFrame(int rate) { return rate >= 32000 ? 1152 : 576; }

}  // namespace morvel::testing
