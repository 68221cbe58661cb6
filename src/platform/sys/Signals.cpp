// Process-end clean-up with an async-signal-safe signal path.
#include "platform/sys/Signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace morvel {
namespace {

constexpr int kMaxFolders = 4;
constexpr size_t kMaxPath = 4096;

// Written only before the handlers can see a folder: the count is published last.
char gFolders[kMaxFolders][kMaxPath];
std::atomic<int> gFolderCount{0};
std::atomic<bool> gCleaning{false};
std::atomic<bool> gRemove{false};

// The layout the kernel returns from getdents64.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

void EmptyRegisteredFolders() {
  // A signal during the exit handler (or a second signal) must not run it twice at once.
  if (gCleaning.exchange(true)) return;
  int count = gFolderCount.load();
  const bool remove = gRemove.load();
  for (int i = 0; i < count; ++i) {
    EmptyFolderFiles(gFolders[i]);
    // rmdir leaves a folder that still holds anything.
    if (remove) rmdir(gFolders[i]);
  }
  gCleaning.store(false);
}

void AtExit() { EmptyRegisteredFolders(); }

void OnSignal(int signalNumber) {
  int savedErrno = errno;
  EmptyRegisteredFolders();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  errno = savedErrno;
  raise(signalNumber);
}

}  // namespace

void EmptyFolderFiles(const char* folder) {
  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  alignas(LinuxDirent64) char buffer[8192];
  for (;;) {
    long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long pos = 0; pos < n;) {
      auto* entry = reinterpret_cast<LinuxDirent64*>(buffer + pos);
      pos += entry->d_reclen;
      const char* name = entry->d_name;
      if (entry->d_type == DT_DIR) continue;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      // Without a flag unlinkat refuses folders, which covers file systems that report
      // DT_UNKNOWN; the listing goes on because deleting does not move other entries.
      unlinkat(dir, name, 0);
    }
  }
  close(dir);
}

void EmptyFoldersAtProcessEnd(const std::vector<std::string>& folders, bool removeFolders) {
  static bool installed = false;
  gFolderCount.store(0);
  gRemove.store(removeFolders);
  int count = 0;
  for (const std::string& folder : folders) {
    if (count == kMaxFolders || folder.size() >= kMaxPath) continue;
    std::memcpy(gFolders[count], folder.c_str(), folder.size() + 1);
    ++count;
  }
  gFolderCount.store(count);
  if (installed) return;
  installed = true;
  std::atexit(AtExit);
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int other : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, other);
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace morvel
