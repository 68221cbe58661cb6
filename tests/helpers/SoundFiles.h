// Sound files made on the spot for the tests, the benchmark and the sample
// songs: tones as 16-bit PCM, and their encoding as MP3 (LAME), Ogg Vorbis
// (libvorbisenc), FLAC (libFLAC) and WAVE; and short Standard MIDI Files.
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

// Each writes interleaved 16-bit samples to a file; false when that fails.
// The MP3 is of constant bitrate with an info tag that records the encoder's
// delay and padding, so that a gapless decoder gives back exactly the frames
// that went in.
bool EncodeMp3(const std::vector<int16_t>& samples, int rate, int channels, int kbps, const std::string& path);
bool EncodeOgg(const std::vector<int16_t>& samples, int rate, int channels, const std::string& path);
bool EncodeFlac(const std::vector<int16_t>& samples, int rate, int channels, const std::string& path);
bool WriteWave(const std::vector<int16_t>& samples, int rate, int channels, const std::string& path);

// One note of a MIDI song: key 60 is middle C; times in milliseconds.
struct MidiNote {
  int key;
  int startMs;
  int lengthMs;
  int velocity = 100;
};
// A format-0 Standard MIDI File at 120 beats a minute that plays the notes on
// one General MIDI instrument (0: acoustic grand piano).
bool WriteMidi(const std::vector<MidiNote>& notes, int program, const std::string& path);

// Sample frames of one MPEG audio frame at this sampling rate: 1152 for MPEG-1
// rates (32, 44.1, 48 kHz), 576 for the lower ones of MPEG-2 and 2.5.
int SamplesPerMpegFrame(int rate);

}  // namespace morvel::testing
