// The headless backend's songs: nothing sounds, and a play lasts the song's
// length on the application's clock, so a test that drives the clock decides
// when a song ends. Any readable file opens; every song counts as
// HeadlessSongLength() milliseconds long. What the outputs do is written to a
// journal the tests read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/SongOutput.h"

namespace morvel::ui {
class Timer;
}

namespace morvel::audio {

class HeadlessSongOutput final : public SongOutput {
 public:
  HeadlessSongOutput();
  ~HeadlessSongOutput() override;

  void Open(const std::string& path) override;
  void Play() override;
  void Stop() override;
  void Close() override;
  bool IsOpen() const override { return !path_.empty(); }
  bool Playing() const override { return playing_; }
  int32_t Position() const override;
  int32_t Length() const override { return length_; }

 private:
  void Ended();

  std::string path_;
  int32_t length_ = 0;
  int32_t position_ = 0;   // while not playing
  uint32_t startTick_ = 0;  // clock tick at which position_ was taken
  bool playing_ = false;
  std::unique_ptr<ui::Timer> endTimer_;
  // Raised by every play, stop and close; a deferred end notice of an older
  // play finds it changed and is dropped.
  uint64_t play_ = 0;
  std::shared_ptr<bool> alive_;
};

void SetHeadlessSongLength(int32_t ms);
int32_t HeadlessSongLength();

// "open PATH", "play PATH", "stop PATH", "end PATH", "close PATH", in order.
const std::vector<std::string>& HeadlessJournal();
void ClearHeadlessJournal();

}  // namespace morvel::audio
