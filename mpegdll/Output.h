// Where decoded samples go: SDL's audio device, fed through its queue, or a RIFF
// WAVE file. An output is opened by the caller of "Play" (so that a missing
// device is reported there) and then used and closed by the play thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace mpegdll {

class Output {
 public:
  virtual ~Output() = default;
  // Takes whole sample frames; false when the output failed.
  virtual bool Write(const uint8_t* data, size_t bytes) = 0;
  // Bytes taken but not yet played (0 for a file).
  virtual size_t Pending() const { return 0; }
  // Milliseconds the thread may wait before it hands over more; 0: write now.
  virtual uint32_t WaitBeforeWrite() const { return 0; }
  virtual void Pause(bool paused) { (void)paused; }
  // Drops what is still queued: the play was stopped.
  virtual void Discard() {}
  // After the queue has run empty, how long the device still sounds.
  virtual uint32_t TailMs() const { return 0; }
  // Completes the output (a file's header) after the last Write.
  virtual bool Finish() { return true; }
};

// Opens the sound device for 16-bit samples at rate and channels; nullptr when
// there is none. The audio subsystem must be initialised.
std::unique_ptr<Output> OpenSoundOutput(long rate, int channels);

// Creates the WAVE file; nullptr when it cannot be written.
std::unique_ptr<Output> OpenWaveFile(const std::string& path, long rate, int channels);

}  // namespace mpegdll
