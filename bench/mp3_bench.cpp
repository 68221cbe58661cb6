// The decoder library turning a three-minute MP3 (44.1 kHz stereo, 128 kbit/s)
// into a PCM file, against libmpg123 decoding the same file into a file in a
// plain loop, both measured in this run as processor time of the whole process
// (the library decodes on a thread of its own). Prints "ratio mp3-decode VALUE":
// the library's time as a multiple of the plain loop's.
//
// The two alternate in rounds, and each counts with its best round, so that a
// neighbour that disturbs the machine for a while hurts both alike.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "helpers/SoundFiles.h"
#include "mpegdll.h"
#include "platform/sys/DynLib.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kSeconds = 180;
constexpr int kRounds = 5;

std::string g_mp3;
std::string g_out;

// Something with the bit allocation of music rather than of a pure tone: a
// chord that changes twice a second, a slow tremolo and a little noise.
std::vector<int16_t> Music() {
  std::vector<int16_t> samples(static_cast<size_t>(kRate) * kSeconds * 2);
  const double roots[] = {220.0, 246.94, 261.63, 293.66, 329.63, 349.23, 392.0};
  uint32_t noise = 987654321u;
  for (size_t i = 0; i < samples.size() / 2; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double root = roots[(i / (kRate / 2)) % std::size(roots)];
    double v = 0.0;
    for (double ratio : {1.0, 1.25, 1.5, 2.0}) v += std::sin(2.0 * std::numbers::pi * root * ratio * t);
    v *= 0.18 * (0.8 + 0.2 * std::sin(2.0 * std::numbers::pi * 3.0 * t));
    noise = noise * 1664525u + 1013904223u;
    const double n = (static_cast<double>(noise >> 16) / 65536.0 - 0.5) * 0.02;
    samples[2 * i] = static_cast<int16_t>(std::lround((v + n) * 32767.0));
    samples[2 * i + 1] = static_cast<int16_t>(std::lround((v * 0.9 - n) * 32767.0));
  }
  return samples;
}

// The baseline: libmpg123 reads the file and the samples go to a file, in the
// same 16 KiB steps and with the same 64 KiB file buffer as the library uses.
void PlainLoop(benchmark::State& state) {
  std::vector<unsigned char> buffer(16384);
  for (auto _ : state) {
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(mh, g_mp3.c_str()) != MPG123_OK) {
      state.SkipWithError("mpg123_open failed");
      mpg123_delete(mh);
      break;
    }
    FILE* out = std::fopen(g_out.c_str(), "wb");
    std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
    size_t done = 0;
    int err = MPG123_OK;
    while ((err = mpg123_read(mh, buffer.data(), buffer.size(), &done)) == MPG123_OK || err == MPG123_NEW_FORMAT)
      std::fwrite(buffer.data(), 1, done, out);
    std::fwrite(buffer.data(), 1, done, out);
    std::fclose(out);
    mpg123_close(mh);
    mpg123_delete(mh);
  }
}

struct Library {
  morvel::DynLib lib;
  MpegInitProc init = nullptr;
  MpegDeinitProc deinit = nullptr;
  MpegOpenProc open = nullptr;
  MpegSetOutputDeviceProc setOutputDevice = nullptr;
  MpegPlayProc play = nullptr;
  MpegCloseProc close = nullptr;
  bool Load() {
    if (!lib.LoadFile(MORVEL_MPEGDLL)) return false;
    init = reinterpret_cast<MpegInitProc>(lib.Symbol("init"));
    deinit = reinterpret_cast<MpegDeinitProc>(lib.Symbol("deinit"));
    open = reinterpret_cast<MpegOpenProc>(lib.Symbol("Open"));
    setOutputDevice = reinterpret_cast<MpegSetOutputDeviceProc>(lib.Symbol("SetOutputDevice"));
    play = reinterpret_cast<MpegPlayProc>(lib.Symbol("Play"));
    close = reinterpret_cast<MpegCloseProc>(lib.Symbol("Close"));
    return init && deinit && open && setOutputDevice && play && close && init() == 1;
  }
};
Library g_lib;

// What the player does with a song to be written to a file: open, choose the
// file, play, and wait for the end byte.
void DecoderLibrary(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t ended = 0;
    if (g_lib.open(g_mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0 ||
        g_lib.setOutputDevice(MPEGDLL_DEVICE_PCMFILE, g_out.c_str()) != 0 || g_lib.play(0, 0, &ended) != 0) {
      state.SkipWithError("the library refused the file");
      break;
    }
    // The player looks at the byte once a second; a look every 10 ms costs the
    // process next to nothing and ends the wait soon after the library is done.
    while (std::atomic_ref<uint8_t>(ended).load(std::memory_order_acquire) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g_lib.close();
  }
}

class BestRoundReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name.substr(0, r.run_name.function_name.find('/'));
      const double cpu = r.GetAdjustedCPUTime();
      if (!best.count(name) || cpu < best[name]) best[name] = cpu;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> best;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = fs::temp_directory_path();
  const std::string stem = "mp3-bench-" + std::to_string(::getpid());
  g_mp3 = (dir / (stem + ".mp3")).string();
  g_out = (dir / (stem + ".pcm")).string();
  if (!morvel::testing::EncodeMp3(Music(), kRate, 2, 128, g_mp3)) {
    std::fprintf(stderr, "mp3 bench: cannot write %s\n", g_mp3.c_str());
    return 1;
  }
  if (!g_lib.Load()) {
    std::fprintf(stderr, "mp3 bench: cannot load the decoder library %s\n", MORVEL_MPEGDLL);
    return 1;
  }
  for (int round = 1; round <= kRounds; ++round) {
    const std::string suffix = "/round" + std::to_string(round);
    benchmark::RegisterBenchmark(("PlainLoop" + suffix).c_str(), PlainLoop)
        ->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("DecoderLibrary" + suffix).c_str(), DecoderLibrary)
        ->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
  }
  benchmark::Initialize(&argc, argv);
  BestRoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_lib.deinit();
  fs::remove(g_mp3);
  fs::remove(g_out);
  auto& best = reporter.best;
  if (best.count("PlainLoop") && best.count("DecoderLibrary")) {
    std::printf("ratio mp3-decode %.3f\n", best["DecoderLibrary"] / best["PlainLoop"]);
    return 0;
  }
  std::fprintf(stderr, "mp3 bench: a benchmark failed\n");
  return 1;
}
