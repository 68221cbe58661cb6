// Synthesises the sample songs of sample/: a bell melody as MP3, soft chords as
// Ogg Vorbis and a little waltz as a MIDI file. Every sound is computed here
// from sine waves; scripts/make-songs.sh builds and runs this program.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "helpers/SoundFiles.h"

namespace {

using morvel::testing::MidiNote;

constexpr int kRate = 44100;

double Hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

struct Note {
  int key;
  double start;   // seconds
  double length;  // seconds
  double pan;     // -1 left .. 1 right
};

// Adds a note to a stereo buffer of doubles with the given voice.
template <typename Voice>
void Mix(std::vector<double>& out, const Note& n, Voice voice) {
  const auto first = static_cast<size_t>(n.start * kRate);
  const auto count = static_cast<size_t>(n.length * kRate);
  const double left = std::sqrt((1.0 - n.pan) / 2.0);
  const double right = std::sqrt((1.0 + n.pan) / 2.0);
  for (size_t i = 0; i < count && 2 * (first + i) + 1 < out.size(); ++i) {
    const double v = voice(static_cast<double>(i) / kRate, n.length, Hz(n.key));
    out[2 * (first + i)] += v * left;
    out[2 * (first + i) + 1] += v * right;
  }
}

// A struck bell: inharmonic partials that die away, the high ones sooner.
double Bell(double t, double, double f) {
  const double tau = 2.0 * std::numbers::pi;
  return 0.5 * std::exp(-2.2 * t) * std::sin(tau * f * t) + 0.25 * std::exp(-3.5 * t) * std::sin(tau * 2.76 * f * t) +
         0.12 * std::exp(-6.0 * t) * std::sin(tau * 5.40 * f * t);
}

// A soft pad: two slightly detuned sines under a slow rise and fall.
double Pad(double t, double length, double f) {
  const double tau = 2.0 * std::numbers::pi;
  const double rise = std::min(1.0, t / 0.6);
  const double fall = std::min(1.0, (length - t) / 0.8);
  const double env = std::max(0.0, std::min(rise, fall));
  return 0.18 * env * (std::sin(tau * f * t) + std::sin(tau * f * 1.003 * t) + 0.3 * std::sin(tau * 2.0 * f * t));
}

std::vector<int16_t> ToSamples(const std::vector<double>& mix) {
  double peak = 1e-9;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  std::vector<int16_t> samples(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) samples[i] = static_cast<int16_t>(std::lround(mix[i] / peak * 0.7 * 32767.0));
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
  bool ok = true;

  // Morning bells: a rising and falling C major figure, six seconds.
  {
    std::vector<double> mix(static_cast<size_t>(6.0 * kRate) * 2, 0.0);
    const int keys[] = {72, 76, 79, 84, 79, 76, 74, 77, 81, 86, 81, 77, 72, 79, 76, 72};
    for (int i = 0; i < 16; ++i) Mix(mix, {keys[i], i * 0.33, 1.4, (i % 2 ? 0.4 : -0.4)}, Bell);
    ok &= morvel::testing::EncodeMp3(ToSamples(mix), kRate, 2, 128, dir + "morning-bells.mp3");
  }
  // Evening pads: four chords, six seconds.
  {
    std::vector<double> mix(static_cast<size_t>(6.0 * kRate) * 2, 0.0);
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}};
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 3; ++k) Mix(mix, {chords[c][k], c * 1.5, 1.5, (k - 1) * 0.5}, Pad);
    ok &= morvel::testing::EncodeOgg(ToSamples(mix), kRate, 2, dir + "evening-pads.ogg");
  }
  // A little waltz on the piano: melody over bass and chords, eight bars.
  {
    std::vector<MidiNote> notes;
    const int melody[] = {76, 74, 72, 74, 76, 76, 76, 74, 74, 74, 76, 79, 79, 76, 74, 72, 74, 76, 76, 76, 74, 74, 76, 74};
    const int bass[] = {48, 43, 48, 43, 45, 41, 43, 48};
    const int beat = 330;
    for (int i = 0; i < 24; ++i) notes.push_back({melody[i], i * beat, beat - 30, 96});
    for (int bar = 0; bar < 8; ++bar) {
      notes.push_back({bass[bar], bar * 3 * beat, beat, 80});
      for (int b = 1; b < 3; ++b) notes.push_back({bass[bar] + 16, (bar * 3 + b) * beat, beat - 60, 60});
    }
    ok &= morvel::testing::WriteMidi(notes, 0, dir + "little-waltz.mid");
  }
  if (!ok) std::fprintf(stderr, "make_songs: a song could not be written\n");
  return ok ? 0 : 1;
}
