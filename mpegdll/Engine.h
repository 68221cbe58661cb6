// The decoder library's one player: the open stream, the output settings and
// the play thread. The exported functions are thin calls into it.
//
// Threads. The exports run on the caller's thread. A play runs on a thread of
// the library's own, which decodes under the engine's mutex and hands samples
// to the output without it. Stopping sets the session's stop flag under the
// mutex; from then on the thread never touches the decoder again, so the caller
// may close the stream at once. The thread then closes its output, which for a
// sound device waits for SDL's audio thread: the caller waits for that only a
// bounded time, and a thread still closing after it is joined later, by a later
// call or by "deinit". No call of the library waits for a device without bound.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Decoder.h"
#include "Output.h"

namespace mpegdll {

struct Session {
  std::thread thread;
  std::unique_ptr<Output> output;  // moved out by the thread when it closes it
  uint8_t* ended = nullptr;        // the caller's end byte
  size_t frameBytes = 4;
  // Guarded by the engine's mutex.
  int64_t startFrame = 0;          // where the frames counted in framesOut begin
  int64_t endFrame = -1;           // exclusive end of the range; -1: the stream's end
  int64_t framesOut = 0;           // frames handed to the output since startFrame
  uint64_t seekCount = 0;          // raised by every seek during the play
  bool stop = false;
  bool paused = false;
  bool done = false;               // the thread function has returned
  pid_t tid = 0;
};

class Engine {
 public:
  ~Engine();

  int32_t Error() const { return error_; }
  void ClearError() { error_ = MPEGDLL_OK; }

  int32_t Init();
  void Deinit();
  int32_t Open(const char* name, bool fromStream, const StreamSource& source);
  int32_t Play(int32_t startMs, int32_t endMs, uint8_t* ended);
  int32_t Restart();
  int32_t Pause(bool resume);
  int32_t Stop();
  int32_t Close();
  int32_t SetPriority(int32_t priority);
  int32_t SetOutputDevice(int32_t device, const char* fileName);
  int32_t Frequency();
  int32_t Bitrate();
  int32_t Layer();
  int32_t ResetPlayerMode();
  int32_t Seek(int32_t positionMs);
  int32_t Mode();
  int32_t CurrentPos();
  int32_t Length();

 private:
  int32_t Fail(int32_t code) {
    error_ = code;
    return code;
  }
  // For the functions whose result is a value: 0, with the error code set.
  int32_t FailValue(int32_t code) {
    error_ = code;
    return 0;
  }
  bool Ready();  // initialised (else error 6); reaps finished threads
  bool Playing() const;
  int32_t StartSession();
  // Stops a running play; the session is gone afterwards.
  void StopSession();
  // Forgets a session whose thread has ended or is ending by itself.
  void EndSession();
  // Joins the thread when it ends within the bound, else keeps it for later.
  void Retire(std::shared_ptr<Session> s);
  void ReapRetired();
  void Run(std::shared_ptr<Session> s);
  int32_t ToMs(int64_t frames) const;
  int64_t ToFrames(int32_t ms) const;

  int32_t error_ = MPEGDLL_OK;
  bool initialised_ = false;
  bool audioInitialised_ = false;
  int32_t device_ = MPEGDLL_DEVICE_SOUND;
  std::string outFile_;
  std::atomic<int32_t> priority_{0};
  // The range and end byte of the last "Play", for "Restart".
  bool hasRange_ = false;
  int32_t startMs_ = 0;
  int32_t endMs_ = 0;
  uint8_t* ended_ = nullptr;

  std::mutex mutex_;
  std::condition_variable cv_;
  // Guarded by mutex_ while a play runs.
  std::unique_ptr<Decoder> decoder_;
  std::atomic<int32_t> mode_{MPEGDLL_MODE_CLOSED};  // written under mutex_
  int64_t restFrame_ = 0;  // the position while no play runs
  std::shared_ptr<Session> session_;
  std::vector<std::shared_ptr<Session>> retired_;  // caller's thread only
};

Engine& TheEngine();

}  // namespace mpegdll
