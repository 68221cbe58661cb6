// Worker threads and priorities. On Linux a thread's priority is its nice value,
// which setpriority sets per thread id.
#include "platform/ui/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/ui/Application.h"

namespace morvel::ui {

int OsThreadPriority(TThreadPriority p) {
  static constexpr int kLevels[] = {-15, -2, -1, 0, 1, 2, 15};
  return p <= tpTimeCritical ? kLevels[p] : 0;
}

bool SetCurrentThreadPriority(TThreadPriority p) {
  // Nice values: lower is more urgent. Levels below normal are always permitted.
  static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -20};
  int nice = p <= tpTimeCritical ? kNice[p] : 0;
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

WorkerThread::WorkerThread(Application& app, std::function<void()> body, TThreadPriority priority) {
  app.WorkerStarting();
  Application* a = &app;
  thread_ = std::thread([a, body = std::move(body), priority] {
    if (priority != tpNormal) SetCurrentThreadPriority(priority);
    try {
      body();
    } catch (...) {
      // A worker that lets a failure escape ends quietly, as the platform's threads do.
    }
    a->WorkerEnded();
  });
}

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace morvel::ui
