// Synthesised tones and their encodings, and MIDI files.
#include "helpers/SoundFiles.h"

#include <FLAC/stream_encoder.h>
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>

namespace morvel::testing {

// One sine value is computed per frame and copied to each channel, so a mono and a stereo tone of
// the same settings hold identical waves. With amplitude 0.5 the peak is about 16384.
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
  // Needed at constant bitrate too: this reserves the first frame that lame_mp3_tags_fid fills in
  // at the end.
  lame_set_bWriteVbrTag(lame.get(), 1);
  if (lame_init_params(lame.get()) < 0) return false;

  // The tag step both reads and rewrites the start of the file, hence "w+b". It must also run
  // before the handle is closed.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w+b"), std::fclose);
  if (!file) return false;
  const int frames = static_cast<int>(samples.size() / channels);
  std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
  int bytes = 0;
  if (channels == 1) {
    // With one channel LAME uses just the left buffer, so the same pointer serves for both.
    bytes = lame_encode_buffer(lame.get(), samples.data(), samples.data(), frames, out.data(), static_cast<int>(out.size()));
  } else {
    bytes = lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(samples.data()), frames, out.data(),
                                           static_cast<int>(out.size()));
  }
  if (bytes < 0 || std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) != static_cast<size_t>(bytes))
    return false;
  bytes = lame_encode_flush(lame.get(), out.data(), static_cast<int>(out.size()));
  if (bytes < 0 || std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) != static_cast<size_t>(bytes))
    return false;
  // The info tag goes into the first frame, which was written empty for it.
  lame_mp3_tags_fid(lame.get(), file.get());
  return std::fflush(file.get()) == 0;
}

// Sets up the libvorbis encoder, writes the three header packets, then feeds the samples in blocks
// and moves each finished packet through the Ogg stream to the file.
bool EncodeOgg(const std::vector<int16_t>& samples, int rate, int channels, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x4d6f7276);
  ogg_page page;
  ogg_packet packet;
  // The page points into memory owned by the Ogg stream, so it has to be written before the next
  // call on that stream.
  auto writePage = [&] {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  {
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    // Vorbis wants its headers in this order and the audio to begin on a fresh page. That is why
    // they are flushed out, not left to wait for a full page.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) writePage();
  }
  const size_t frames = samples.size() / channels;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // 44100 frames go in as ten blocks of 4096, one of 3140, and then a count of zero, which tells
    // libvorbis that the input has ended. The last packet then carries the end-of-stream mark that
    // stops the outer loop.
    const size_t n = std::min<size_t>(4096, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    }
    // One block of input can complete no analysis block or several, so each level is drained
    // before more samples are submitted.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
          writePage();
          eos = ogg_page_eos(&page) != 0;
        }
      }
    }
  }
  // The info structure is cleared last because the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  // A failed write leaves the stream in a failed state, so this one check covers the earlier page
  // writes too.
  return static_cast<bool>(out.flush());
}

bool EncodeFlac(const std::vector<int16_t>& samples, int rate, int channels, const std::string& path) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  if (encoder == nullptr) return false;
  FLAC__stream_encoder_set_channels(encoder, static_cast<unsigned>(channels));
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, static_cast<unsigned>(rate));
  FLAC__stream_encoder_set_compression_level(encoder, 5);
  // The settings above must precede this call; libFLAC refuses them once the encoder is
  // initialised.
  bool ok = FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  // libFLAC takes each sample as a 32-bit integer, whatever the bit depth set above.
  const std::vector<FLAC__int32> wide(samples.begin(), samples.end());
  ok = ok && FLAC__stream_encoder_process_interleaved(encoder, wide.data(), static_cast<unsigned>(samples.size() / channels));
  // Finish comes first in the expression so that it runs even after a failure; it writes out what
  // is pending and closes the file.
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  return ok;
}

bool WriteWave(const std::vector<int16_t>& samples, int rate, int channels, const std::string& path) {
  std::string b;
  // Appends the low bytes of a value, least significant first, as RIFF requires.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  const auto data = static_cast<uint32_t>(samples.size() * 2);
  b += "RIFF";
  // The RIFF size leaves out its own 8 bytes: the 44-byte header counts as 36. One second of 44100
  // Hz stereo has 176400 data bytes, so 176436 goes here. Two bytes a sample keep the data even,
  // so no pad byte is needed.
  put(36 + data, 4);
  b += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(static_cast<uint32_t>(channels), 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate * channels * 2), 4);
  put(static_cast<uint32_t>(channels * 2), 2);
  put(16, 2);
  b += "data";
  put(data, 4);
  for (int16_t v : samples) put(static_cast<uint16_t>(v), 2);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out.write(b.data(), static_cast<std::streamsize>(b.size())));
}

// Turns the notes into on and off events at absolute ticks, sorts them, and writes each with its
// distance from the one before. Keys, velocities and the program must lie in 0 to 127, since a set
// high bit marks a status byte.
bool WriteMidi(const std::vector<MidiNote>& notes, int program, const std::string& path) {
  // 480 ticks a quarter note at 120 beats a minute: 0.96 ticks a millisecond.
  struct Event {
    int tick;
    int order;  // note-offs before note-ons at the same tick
    std::string bytes;
  };
  std::vector<Event> events;
  // Rounds down to whole ticks: 250 ms is 240 ticks, 5 ms is 4.
  auto tick = [](int ms) { return ms * 96 / 100; };
  for (const MidiNote& n : notes) {
    events.push_back({tick(n.startMs), 1, {'\x90', static_cast<char>(n.key), static_cast<char>(n.velocity)}});
    events.push_back({tick(n.startMs + n.lengthMs), 0, {'\x80', static_cast<char>(n.key), 0}});
  }
  // When a key is struck again just as its previous note ends, the off has to come first, or it
  // would silence the new note.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  std::string track;
  // Writes a MIDI variable-length number: groups of seven bits, highest first, with the high bit
  // set on all but the last. 480 becomes 83 60. Four bytes hold 28 bits, and the value must not be
  // negative.
  auto delta = [&](int d) {
    char bytes[4];
    int n = 0;
    bytes[n++] = static_cast<char>(d & 0x7F);
    while ((d >>= 7) != 0) bytes[n++] = static_cast<char>((d & 0x7F) | 0x80);
    while (n > 0) track.push_back(bytes[--n]);
  };
  delta(0);
  track += std::string("\xFF\x51\x03\x07\xA1\x20", 6);  // tempo: 500000 microseconds a beat
  delta(0);
  track += {'\xC0', static_cast<char>(program)};
  int at = 0;
  for (const Event& e : events) {
    // Events at ticks 0, 480 and 480 get the distances 0, 480 and 0.
    delta(e.tick - at);
    at = e.tick;
    track += e.bytes;
  }
  delta(0);
  track += std::string("\xFF\x2F\x00", 3);
  // The explicit length keeps the zero bytes, at which a plain C string would end. The fields are
  // a header size of 6, format 0, one track and 480 ticks a quarter note.
  std::string file("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
  file += "MTrk";
  // MIDI sizes are big-endian, unlike those of WAVE. The track is built in memory first because
  // its length precedes it.
  for (int i = 3; i >= 0; --i) file.push_back(static_cast<char>(track.size() >> (8 * i)));
  file += track;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out.write(file.data(), static_cast<std::streamsize>(file.size())));
}

int SamplesPerMpegFrame(int rate) { return rate >= 32000 ? 1152 : 576; }

}  // namespace morvel::testing
