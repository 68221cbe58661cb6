// A worker thread known to the application, and the thread priorities of the
// platform with their mapping to the operating system.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace morvel::ui {

class Application;

enum TThreadPriority : uint8_t {
  tpIdle = 0,
  tpLowest = 1,
  tpLower = 2,
  tpNormal = 3,
  tpHigher = 4,
  tpHighest = 5,
  tpTimeCritical = 6,
};

// The priority level of the platform the priorities were designed for:
// -15 idle, -2 lowest, -1 below normal, 0 normal, 1 above normal, 2 highest,
// 15 time critical.
int OsThreadPriority(TThreadPriority p);

// Gives the calling thread the priority as far as the system permits; raising a
// priority usually needs a privilege and is then silently left out. True if applied.
bool SetCurrentThreadPriority(TThreadPriority p);

// A joinable thread whose start and end the application is told about. The
// destructor joins.
class WorkerThread {
 public:
  WorkerThread(Application& app, std::function<void()> body, TThreadPriority priority = tpNormal);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Join();
  bool Joinable() const { return thread_.joinable(); }
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  std::thread thread_;
};

}  // namespace morvel::ui
