// The two outputs of the decoder library.
//
// WAVE file layout (all integers little-endian):
//   "RIFF" size-8 "WAVE"
//   "fmt " 16  format 1 (PCM), channels, rate, bytes per second, block align, 16
//   "data" byte count, then the samples
// The sizes are written when the play ends; until then they are 0.
#include "Output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace mpegdll {
namespace {

// How much the device queue holds before the thread waits: enough to ride out
// a busy machine, little enough that a pause or a stop is heard at once.
constexpr uint32_t kQueueMs = 250;

class SoundOutput final : public Output {
 public:
  SoundOutput(SDL_AudioDeviceID device, long rate, int channels, uint16_t samples)
      : device_(device),
        bytesPerMs_(static_cast<double>(rate) * channels * 2 / 1000.0),
        tailMs_(static_cast<uint32_t>(samples * 1000 / rate) + 1) {}
  ~SoundOutput() override {
    // Closing waits for SDL's own audio thread; the play thread does it, so
    // that a device that hangs holds up no caller.
    SDL_CloseAudioDevice(device_);
  }

  bool Write(const uint8_t* data, size_t bytes) override {
    return SDL_QueueAudio(device_, data, static_cast<Uint32>(bytes)) == 0;
  }
  size_t Pending() const override { return SDL_GetQueuedAudioSize(device_); }
  uint32_t WaitBeforeWrite() const override {
    const double queuedMs = static_cast<double>(Pending()) / bytesPerMs_;
    return queuedMs > kQueueMs ? static_cast<uint32_t>(queuedMs - kQueueMs) + 1 : 0;
  }
  void Pause(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
  void Discard() override {
    SDL_PauseAudioDevice(device_, 1);
    SDL_ClearQueuedAudio(device_);
  }
  uint32_t TailMs() const override { return tailMs_; }

 private:
  SDL_AudioDeviceID device_;
  double bytesPerMs_;
  uint32_t tailMs_;
};

class WaveFile final : public Output {
 public:
  WaveFile(FILE* file, long rate, int channels) : file_(file), rate_(rate), channels_(channels) {
    // Large writes: the file is filled as fast as the decoder goes.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    WriteHeader();
  }
  ~WaveFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool Write(const uint8_t* data, size_t bytes) override {
    if (file_ == nullptr || std::fwrite(data, 1, bytes, file_) != bytes) return false;
    dataBytes_ += bytes;
    return true;
  }
  bool Finish() override {
    if (file_ == nullptr) return false;
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0;
    ok = ok && WriteHeader();
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
  }

 private:
  static void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  static void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  bool WriteHeader() {
    uint8_t h[44];
    // A WAVE file counts its sizes in 32 bits.
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFFu - 36));
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, data + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<uint16_t>(channels_));
    Put32(h + 24, static_cast<uint32_t>(rate_));
    Put32(h + 28, static_cast<uint32_t>(rate_ * channels_ * 2));
    Put16(h + 32, static_cast<uint16_t>(channels_ * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
  }

  FILE* file_;
  long rate_;
  int channels_;
  uint64_t dataBytes_ = 0;
};

}  // namespace

std::unique_ptr<Output> OpenSoundOutput(long rate, int channels) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 2048;
  want.callback = nullptr;  // fed through SDL_QueueAudio
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes, so the
  // queue always holds the stream's own samples.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return nullptr;
  SDL_PauseAudioDevice(device, 0);
  return std::make_unique<SoundOutput>(device, rate, channels, have.samples);
}

std::unique_ptr<Output> OpenWaveFile(const std::string& path, long rate, int channels) {
  if (path.empty()) return nullptr;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  return std::make_unique<WaveFile>(file, rate, channels);
}

}  // namespace mpegdll
