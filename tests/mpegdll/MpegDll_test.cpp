// The decoder library through its nineteen exports, loaded as the player loads
// it: tones of known frequency decoded to WAVE files and to SDL's file-writing
// audio driver, the play range, restarts and seeks, the stream-source mode, the
// error codes, and a stop while the sound device blocks. The library plays on
// a thread of its own, so every wait here is for that thread, bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "helpers/SoundFiles.h"
#include "helpers/Pcm.h"
#include "mpegdll.h"
#include "platform/sys/DynLib.h"
#include "platform/sys/EnvGuard.h"
#include "platform/sys/TempFolder.h"

namespace morvel {
namespace {

using testing::EnvGuard;
using testing::TempFolder;
using namespace morvel::testing;

struct Api {
  MpegInitProc init;
  MpegDeinitProc deinit;
  MpegOpenProc open;
  MpegPauseProc pause;
  MpegRestartProc restart;
  MpegStopProc stop;
  MpegSetPriorityProc setPriority;
  MpegSetOutputDeviceProc setOutputDevice;
  MpegPlayProc play;
  MpegCloseProc close;
  MpegGetFrequencyProc frequency;
  MpegGetBitrateProc bitrate;
  MpegGetLayerProc layer;
  MpegResetPlayerModeProc resetPlayerMode;
  MpegSeekProc seek;
  MpegGetPlayerModeProc mode;
  MpegGetCurrentPosProc position;
  MpegGetLengthProc length;
  MpegLastErrorProc lastError;
};

const char* const kExports[] = {"init",      "deinit",          "Open",         "Pause",         "Restart",
                                "Stop",      "SetPriority",     "SetOutputDevice", "Play",       "Close",
                                "GetFrequency", "GetBitrate",   "GetLayer",     "ResetPlayerMode", "Seek",
                                "GetPlayerMode", "GetCurrentPos", "GetLength",  "LastError"};

bool Ended(uint8_t& ended) { return std::atomic_ref<uint8_t>(ended).load(std::memory_order_acquire) != 0; }

// Waits, bounded, for the play thread to report the end.
bool WaitEnded(uint8_t& ended, std::chrono::milliseconds guard = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!Ended(ended)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class MpegDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.LoadFile(MORVEL_MPEGDLL)) << MORVEL_MPEGDLL;
    void** slot = reinterpret_cast<void**>(&api_);
    for (const char* name : kExports) {
      *slot = lib_.Symbol(name);
      ASSERT_NE(*slot, nullptr) << name;
      ++slot;
    }
    ASSERT_EQ(api_.init(), 1);
  }
  void TearDown() override { api_.deinit(); }

  std::string Mp3(const std::string& name, const Tone& tone, int kbps = 128) {
    const std::string path = folder_ / name;
    EXPECT_TRUE(EncodeMp3(SynthTone(tone), tone.rate, tone.channels, kbps, path));
    return path;
  }
  // Decodes the open stream's range into a WAVE file and reads it back.
  Pcm DecodeToWave(int32_t start = 0, int32_t end = 0) {
    const std::string out = folder_ / "out.wav";
    EXPECT_EQ(api_.setOutputDevice(MPEGDLL_DEVICE_PCMFILE, out.c_str()), 0);
    uint8_t ended = 0;
    EXPECT_EQ(api_.play(start, end, &ended), 0) << api_.lastError();
    EXPECT_TRUE(WaitEnded(ended));
    auto pcm = ReadWave(out);
    EXPECT_TRUE(pcm.has_value());
    return pcm.value_or(Pcm{});
  }

  TempFolder folder_;
  DynLib lib_;
  Api api_{};
};

TEST(MpegDllExports, ExactlyTheNineteenNames) {
  FILE* nm = ::popen(("nm -D --defined-only '" + std::string(MORVEL_MPEGDLL) + "'").c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    char type = 0;
    char name[256];
    if (std::sscanf(line, "%*s %c %255s", &type, name) == 2 && (type == 'T' || type == 'W')) exported.insert(name);
  }
  ASSERT_EQ(::pclose(nm), 0);
  EXPECT_EQ(exported, std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

// The decoded tone keeps its frequency within 1 % and its length within one
// MPEG frame, for MPEG-1 and MPEG-2 sampling rates, mono and stereo; the
// stream's facts are those it was encoded with.
TEST_F(MpegDllTest, ToneDecodesToItsFrequencyAndLength) {
  struct Case {
    Tone tone;
    int kbps;
  };
  const Case cases[] = {
      {{440.0, 44100, 2, 88200, 0.5}, 128},
      {{1000.0, 22050, 1, 33075, 0.4}, 64},
      {{2500.0, 48000, 1, 36000, 0.3}, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tone.frequency) + " Hz at " + std::to_string(c.tone.rate));
    const std::string mp3 = Mp3("tone.mp3", c.tone, c.kbps);
    ASSERT_EQ(api_.open(mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(api_.lastError(), 0);
    EXPECT_EQ(api_.frequency(), c.tone.rate);
    EXPECT_EQ(api_.layer(), 3);
    EXPECT_EQ(api_.bitrate(), c.kbps);
    const int frame = SamplesPerMpegFrame(c.tone.rate);
    const int32_t toneMs = static_cast<int32_t>(c.tone.frames * 1000 / c.tone.rate);
    EXPECT_NEAR(api_.length(), toneMs, frame * 1000 / c.tone.rate);

    const Pcm pcm = DecodeToWave();
    EXPECT_EQ(pcm.rate, c.tone.rate);
    EXPECT_EQ(pcm.channels, c.tone.channels);
    EXPECT_LE(std::abs(pcm.Frames() - c.tone.frames), frame);
    for (int ch = 0; ch < pcm.channels; ++ch)
      EXPECT_NEAR(ToneFrequency(pcm, ch), c.tone.frequency, c.tone.frequency / 100) << "channel " << ch;
    EXPECT_EQ(api_.mode(), MPEGDLL_MODE_ENDED);
    EXPECT_EQ(api_.position(), api_.length());
  }
}

// The range of "Play", "Restart" of the same range, "Seek" and
// "ResetPlayerMode" on a stopped stream.
TEST_F(MpegDllTest, RangeRestartSeekAndReset) {
  const std::string mp3 = Mp3("tone.mp3", {600.0, 44100, 1, 88200, 0.5});
  ASSERT_EQ(api_.open(mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const std::string out = folder_ / "range.wav";
  ASSERT_EQ(api_.setOutputDevice(MPEGDLL_DEVICE_PCMFILE, out.c_str()), 0);
  uint8_t ended = 0;
  ASSERT_EQ(api_.play(500, 1500, &ended), 0);
  ASSERT_TRUE(WaitEnded(ended));
  const auto first = ReadWave(out);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Frames(), 44100);  // exactly one second: the decoder seeks to the sample
  EXPECT_EQ(api_.position(), 1500);

  std::atomic_ref<uint8_t>(ended).store(0);
  ASSERT_EQ(api_.restart(), 0);
  ASSERT_TRUE(WaitEnded(ended));
  const auto again = ReadWave(out);
  ASSERT_TRUE(again);
  // The same range again. Only the first frame after a seek may differ by a
  // rounding step: the synthesis filter starts from where the seek came from.
  ASSERT_EQ(again->samples.size(), first->samples.size());
  int maxDifference = 0;
  for (size_t i = 0; i < first->samples.size(); ++i)
    maxDifference = std::max(maxDifference, std::abs(again->samples[i] - first->samples[i]));
  EXPECT_LE(maxDifference, 2);

  EXPECT_EQ(api_.seek(1200), 0);
  EXPECT_EQ(api_.position(), 1200);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_STOPPED);
  EXPECT_EQ(api_.resetPlayerMode(), 0);
  EXPECT_EQ(api_.position(), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_STOPPED);
  EXPECT_EQ(api_.close(), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_CLOSED);
}

// Each call that does not fit leaves its code for "LastError", and the next
// call that succeeds clears it.
TEST_F(MpegDllTest, ErrorCodes) {
  const std::string mp3 = Mp3("tone.mp3", {440.0, 44100, 1, 11025, 0.5});
  const std::string garbage = folder_.Write("noise.mp3", std::string(5000, '\x5a'));
  uint8_t ended = 0;
  auto openFile = [&](const std::string& path) {
    return api_.open(path.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  struct Step {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  const std::vector<Step> steps = {
      {"open a missing file", [&] { openFile(folder_ / "missing.mp3"); }, MPEGDLL_ERR_INPUT},
      {"open a file without MPEG audio", [&] { openFile(garbage); }, MPEGDLL_ERR_INPUT},
      {"play without a stream", [&] { api_.play(0, 0, &ended); }, MPEGDLL_ERR_MODE},
      {"restart before any play", [&] { openFile(mp3); api_.restart(); }, MPEGDLL_ERR_MODE},
      {"stop with nothing playing", [&] { api_.stop(); }, MPEGDLL_ERR_MODE},
      {"pause with nothing playing", [&] { api_.pause(0); }, MPEGDLL_ERR_MODE},
      {"resume with nothing paused", [&] { api_.pause(1); }, MPEGDLL_ERR_MODE},
      {"an unknown output device", [&] { api_.setOutputDevice(1, ""); }, MPEGDLL_ERR_OUTPUT},
      {"an output file that cannot be written",
       [&] {
         api_.setOutputDevice(MPEGDLL_DEVICE_PCMFILE, (folder_ / "no/such/folder.wav").c_str());
         api_.play(0, 0, &ended);
       },
       MPEGDLL_ERR_OUTPUT},
      {"a good call after a failed one", [&] { api_.seek(100); }, MPEGDLL_OK},
      {"after deinit", [&] { api_.deinit(); openFile(mp3); }, MPEGDLL_ERR_NOT_INITIALISED},
      {"init again", [&] { EXPECT_EQ(api_.init(), 1); openFile(mp3); }, MPEGDLL_OK},
  };
  for (const Step& step : steps) {
    step.call();
    EXPECT_EQ(api_.lastError(), step.code) << step.what;
  }
  EXPECT_FALSE(Ended(ended));
}

// Sound output on SDL's file-writing driver: the play goes at the music's pace
// (modes 3 and 2 can be seen), the device hears the tone, and the end byte
// comes once the device has played it.
TEST_F(MpegDllTest, SoundDeviceHearsTheToneAndThePlayEnds) {
  const std::string capture = folder_ / "capture.raw";
  EnvGuard driver("SDL_AUDIODRIVER", "disk");
  EnvGuard file("SDL_DISKAUDIOFILE", capture.c_str());
  const std::string mp3 = Mp3("tone.mp3", {880.0, 44100, 2, 26460, 0.5});  // 0.6 s
  ASSERT_EQ(api_.open(mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(api_.setOutputDevice(MPEGDLL_DEVICE_SOUND, nullptr), 0);
  api_.setPriority(-1);
  uint8_t ended = 0;
  ASSERT_EQ(api_.play(0, 0, &ended), 0) << api_.lastError();
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_PLAYING);
  EXPECT_EQ(api_.pause(0), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_PAUSED);
  EXPECT_EQ(api_.pause(1), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_PLAYING);
  ASSERT_TRUE(WaitEnded(ended));
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_ENDED);
  EXPECT_EQ(api_.close(), 0);  // the device is closed by now: the capture is complete

  // The capture also holds the silence the device played before the tone,
  // during the pause and after the end: the tone is what is loud.
  const Pcm heard = ReadRaw(capture, 44100, 2);
  constexpr int64_t kBlock = 441;
  int64_t loud = 0;
  int64_t runStart = 0, bestStart = 0, bestLength = 0;
  for (int64_t i = 0; i + kBlock <= heard.Frames(); i += kBlock) {
    if (Rms(heard, 0, i, i + kBlock) > 0.2) {
      loud += kBlock;
      if (i + kBlock - runStart > bestLength) {
        bestStart = runStart;
        bestLength = i + kBlock - runStart;
      }
    } else {
      runStart = i + kBlock;
    }
  }
  EXPECT_NEAR(static_cast<double>(loud), 26460.0, 2 * 1152.0);
  ASSERT_GT(bestLength, 4 * kBlock);
  EXPECT_NEAR(ToneFrequency(heard, 1, bestStart + kBlock, bestStart + bestLength - kBlock), 880.0, 8.8);
}

// "Stop" ends the play at once: no end byte, the position where it stopped,
// and a "Play" after it starts again.
TEST_F(MpegDllTest, StopEndsThePlayWithoutTheEndByte) {
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  const std::string mp3 = Mp3("long.mp3", {300.0, 22050, 1, 22050 * 20, 0.5}, 32);
  ASSERT_EQ(api_.open(mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  uint8_t ended = 0;
  ASSERT_EQ(api_.play(0, 0, &ended), 0) << api_.lastError();
  ASSERT_EQ(api_.stop(), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_STOPPED);
  EXPECT_LT(api_.position(), 20000);
  EXPECT_FALSE(Ended(ended));
  EXPECT_EQ(api_.stop(), MPEGDLL_ERR_MODE);
  ASSERT_EQ(api_.play(0, 0, &ended), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_PLAYING);
  EXPECT_EQ(api_.close(), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_CLOSED);
  EXPECT_FALSE(Ended(ended));
}

// A sound device that stops taking samples (here a pipe nobody reads) must not
// hold up "Close": the library leaves its thread to finish closing the device
// and joins it later, once the device lets go.
TEST_F(MpegDllTest, CloseReturnsWhileTheDeviceBlocks) {
  const std::string fifo = folder_ / "device.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EnvGuard driver("SDL_AUDIODRIVER", "disk");
  EnvGuard file("SDL_DISKAUDIOFILE", fifo.c_str());
  EnvGuard delay("SDL_DISKAUDIODELAY", "0");  // the driver writes as fast as it can: the pipe fills at once
  const std::string mp3 = Mp3("tone.mp3", {440.0, 44100, 2, 44100 * 3, 0.5});
  ASSERT_EQ(api_.open(mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  uint8_t ended = 0;
  ASSERT_EQ(api_.play(0, 0, &ended), 0) << api_.lastError();
  // The pipe is full once it holds 64 KiB less at most one write of the driver.
  const auto full = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int queued = 0;
  while ((::ioctl(reader, FIONREAD, &queued) != 0 || queued < 60000) && std::chrono::steady_clock::now() < full)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(queued, 60000);

  // Returns although SDL's audio thread is stuck writing into the full pipe.
  EXPECT_EQ(api_.close(), 0);
  EXPECT_EQ(api_.mode(), MPEGDLL_MODE_CLOSED);
  EXPECT_FALSE(Ended(ended));

  // Draining the pipe lets the device close; the end of the file says so.
  std::vector<char> sink(1 << 16);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool eof = false;
  while (!eof && std::chrono::steady_clock::now() < deadline) {
    pollfd p{reader, POLLIN, 0};
    ::poll(&p, 1, 100);
    const ssize_t n = ::read(reader, sink.data(), sink.size());
    eof = n == 0 && (p.revents & POLLHUP) != 0;
  }
  ::close(reader);
  EXPECT_TRUE(eof);
}

// Stream-source mode: the callbacks feed the same bytes as the file and give
// the same samples; a stream that cannot seek refuses "Seek" and starts again
// through its restart callback.
struct MemoryStream {
  std::string bytes;
  size_t at = 0;
  bool nonseekable = false;
  int opens = 0, closes = 0, restarts = 0;
};

TEST_F(MpegDllTest, StreamSourceDecodesLikeTheFile) {
  const std::string mp3 = Mp3("tone.mp3", {523.25, 44100, 2, 44100, 0.5});
  ASSERT_EQ(api_.open(mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const Pcm fromFile = DecodeToWave();

  std::ifstream in(mp3, std::ios::binary);
  MemoryStream mem;
  mem.bytes.assign(std::istreambuf_iterator<char>(in), {});
  auto open = [](void* ctx, int32_t* nonseekable, void** stream) {
    auto* m = static_cast<MemoryStream*>(ctx);
    ++m->opens;
    m->at = 0;
    *nonseekable = m->nonseekable ? 1 : 0;
    *stream = m;
  };
  auto close = [](void*, void* stream) { ++static_cast<MemoryStream*>(stream)->closes; };
  auto restart = [](void*, void* stream, int32_t* res) {
    auto* m = static_cast<MemoryStream*>(stream);
    ++m->restarts;
    m->at = 0;
    *res = 1;
  };
  auto read = [](void*, void* stream, void* buffer, int32_t toRead, int32_t* got, int32_t* res) {
    auto* m = static_cast<MemoryStream*>(stream);
    const size_t n = std::min(static_cast<size_t>(toRead), m->bytes.size() - m->at);
    std::memcpy(buffer, m->bytes.data() + m->at, n);
    m->at += n;
    *got = static_cast<int32_t>(n);
    *res = 1;
  };
  auto seek = [](void*, void* stream, int32_t numbytes, int32_t moveMethod, int32_t* res) {
    auto* m = static_cast<MemoryStream*>(stream);
    const int64_t base = moveMethod == 0 ? 0 : moveMethod == 1 ? static_cast<int64_t>(m->at) : static_cast<int64_t>(m->bytes.size());
    const int64_t to = base + numbytes;
    if (to < 0 || to > static_cast<int64_t>(m->bytes.size())) return;
    m->at = static_cast<size_t>(to);
    *res = static_cast<int32_t>(to);
  };
  auto size = [](void*, void* stream, int32_t* res) {
    *res = static_cast<int32_t>(static_cast<MemoryStream*>(stream)->bytes.size());
  };

  for (bool nonseekable : {false, true}) {
    SCOPED_TRACE(nonseekable ? "non-seekable" : "seekable");
    mem.nonseekable = nonseekable;
    mem.opens = mem.closes = mem.restarts = 0;
    ASSERT_EQ(api_.open(nullptr, 1, open, close, restart, read, seek, size, &mem), 0) << api_.lastError();
    EXPECT_EQ(mem.opens, 1);
    EXPECT_EQ(DecodeToWave().samples, fromFile.samples);
    EXPECT_EQ(api_.seek(100), nonseekable ? MPEGDLL_ERR_NOT_SEEKABLE : MPEGDLL_OK);
    const std::string out = folder_ / "out.wav";
    uint8_t ended = 0;
    ASSERT_EQ(api_.play(0, 0, &ended), 0) << api_.lastError();
    ASSERT_TRUE(WaitEnded(ended));
    EXPECT_EQ(ReadWave(out)->samples, fromFile.samples);
    EXPECT_EQ(mem.restarts, nonseekable ? 1 : 0);
    EXPECT_EQ(api_.close(), 0);
    EXPECT_EQ(mem.closes, 1);
  }
}

}  // namespace
}  // namespace morvel
