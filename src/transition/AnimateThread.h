// The animation thread of a running transition. It only measures time, sleeps
// and hands each step to the main thread through the application's synchronous
// call; every frame and every change of the component's state happens there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ui/Thread.h"

namespace morvel {

namespace ui {
class Application;
}

class TCustomMorvelscreen;

class TAnimateThread {
 public:
  // Starts at once, at the component's ThreadPriority.
  TAnimateThread(TCustomMorvelscreen& owner, ui::Application& app);
  // Joins. Call only once the thread's end notification has run on the main
  // thread (EndNotified), or the join may wait for the main thread.
  ~TAnimateThread();
  TAnimateThread(const TAnimateThread&) = delete;
  TAnimateThread& operator=(const TAnimateThread&) = delete;

  // Asks the thread to finish; a sleep between frames ends at once.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Main thread: the end notification has run, the thread only has to return.
  bool EndNotified() const { return endNotified_; }

 private:
  void Execute();
  // After a step that drew the transition's first frame, left for the window's
  // next paint: true once the window has shown it, false when Delay since t0
  // (microseconds) has passed first.
  bool AwaitFirstFrame(uint32_t t0);

  TCustomMorvelscreen& owner_;
  ui::Application& app_;
  std::atomic<bool> terminated_{false};
  bool endNotified_ = false;  // main thread only
  std::unique_ptr<ui::WorkerThread> worker_;
};

}  // namespace morvel
