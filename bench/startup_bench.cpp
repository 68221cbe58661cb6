// The start of the real program on a virtual display (Xvfb) at 1920 x 1080 and
// at 3840 x 2160, with three generated 24-megapixel JPEGs, no splash and the
// transition speed EffectSpeed2 2. It reads the program's start-up trace
// (MORVEL_TRACE=1) and prints:
//
//   ratio first-picture-1080p / -4k   time from starting the program to its
//       first transition frame on the screen, against decoding and preparing
//       that picture alone in this process right before the run (the median
//       of the runs' ratios: a virtual machine's speed drifts over the minute
//       the runs take, and each run is measured against a decode of its own
//       moment)
//   ratio peak-memory-1080p / -4k     peak resident memory of the program over
//       its first transitions, above that of the program showing an empty
//       window at the same size, in screen frames (width x height x 3 bytes)
//   ratio late-frames-1080p / -4k     the share of transition frames that
//       reached the screen more than kLateToleranceMs after the previous frame
//       plus the transition's Delay; it also tells how many of the late
//       frames were ready before their time, held to it and still late (lost
//       on the way to the screen), and how many were not ready in time; and,
//       measured right before the runs, how often the machine alone loses as
//       much: a hold like the window's and a round trip to the server, every
//       Delay, with nothing drawn
//
// Options: --runs=N (8 by default), --sizes=1080p,4k, --program=PATH (another
// build of the program), --keep (leave the work folder in place, with each
// run's trace in trace-SIZE-N.log).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Encode.h"
#include "platform/sys/Clock.h"
#include "transition/PictureLoad.h"
#include "transition/PicturePrepare.h"

// Last: its macros (None, Bool, Status) would meet names of the project's headers.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace morvel;
namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

// A frame may reach the screen up to one millisecond (the unit of Delay) after
// its due time without being late.
constexpr double kLateToleranceMs = 1.0;
// Transitions each run waits for before it reads the peak memory and ends.
constexpr int kTransitionsPerRun = 4;
constexpr int kRunTimeoutMs = 60000;
// The Delay of EffectSpeed2 2, and how many frames' worth of round trips the
// machine is timed for on its own.
constexpr double kDelayMs = 20;
constexpr int kRoundTrips = 1000;

double MsSince(WallClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(WallClock::now() - t0).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A transition frame after the first, from its trace line: how late it reached
// the screen and, from a window that holds frames, how long before its time it
// was ready (negative: after it).
struct FrameTime {
  double late = 0;
  std::optional<double> readyMargin;
};

struct ScreenSize {
  const char* name;
  int32_t width;
  int32_t height;
};

// A photograph-like picture: smooth gradients with fine texture, so that the
// file has the entropy-coded bulk of a real photo. Each seed gives other colours.
void WritePicture(const std::string& path, uint32_t seed) {
  Bitmap b(6000, 4000);
  uint32_t noise = seed * 2654435761u + 12345;
  for (int32_t y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>(noise >> 28) - 8;
      row[3 * x] = static_cast<uint8_t>(std::clamp(static_cast<int>((x / 24 + seed * 70) % 256) + n, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(static_cast<int>((y / 16 + seed * 40) % 256) + n, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp((x + y) / 40 + n, 0, 255));
    }
  }
  EncodeJpeg(b, path, 90);
}

// Decoding and preparing one picture for a full-screen window of the given size,
// as the program does it for its first picture, in wall time.
double DecodeAndPrepareMs(const std::string& path, const ScreenSize& s) {
  const auto t0 = WallClock::now();
  PrepareInput in;
  in.clientWidth = s.width;
  in.clientHeight = s.height;
  in.fitMode = 0;
  PreparedPicture prepared;
  in.sourceSize = LoadPictureByKind(prepared.picture, path, clBlack, {[&](Size full) { return FitDecodeSize(in, full); }, true});
  PreparePicture(in, prepared);
  if (prepared.picture.Empty()) {
    std::fprintf(stderr, "startup bench: the picture did not prepare\n");
    std::exit(1);
  }
  return MsSince(t0);
}

// --- the virtual display ---

struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;  // ":N"
};

bool SocketAnswers(int n) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", n);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd, int stderrFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Starts Xvfb on the first free display number with one screen of the given size
// and waits until it takes connections; StopDisplay ends it. (Kept in these two
// functions so that a shared helper can take their place.)
std::optional<VirtualDisplay> StartDisplay(const ScreenSize& s, const std::string& logPath) {
  for (int n = 140; n < 240; ++n) {
    if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
      continue;
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    const std::string screen = std::to_string(s.width) + "x" + std::to_string(s.height) + "x24";
    VirtualDisplay d;
    // -noreset: a desktop's X server always has other clients, so it never
    // resets between two starts of the saver. Without it, Xvfb resets whenever
    // its last client (the previous run) has gone, and the next run's display
    // connection would wait for that reset, some 50 ms of compiling the
    // keyboard map again.
    d.pid = Spawn({"Xvfb", ":" + std::to_string(n), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, env, log,
                  log);
    if (log >= 0) ::close(log);
    if (d.pid < 0) return std::nullopt;
    d.name = ":" + std::to_string(n);
    for (int i = 0; i < 100; ++i) {
      if (SocketAnswers(n)) return d;
      int status = 0;
      if (::waitpid(d.pid, &status, WNOHANG) == d.pid) break;  // the number was taken after all
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(d.pid, SIGTERM);
    ::waitpid(d.pid, nullptr, 0);
  }
  return std::nullopt;
}

void StopDisplay(VirtualDisplay& d) {
  if (d.pid <= 0) return;
  ::kill(d.pid, SIGTERM);
  ::waitpid(d.pid, nullptr, 0);
  d.pid = -1;
}

// --- one run of the program ---

struct RunResult {
  bool ok = false;
  double firstFrameMs = -1;       // since the spawn, by this process's clock
  double traceFirstFrameMs = -1;  // since the program started, by its own trace
  double peakKb = 0;
  std::vector<FrameTime> frames;  // every frame after a transition's first
  std::map<std::string, double> phases;
  std::string trace;  // every trace line the program wrote
};

double PeakResidentKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  }
  return 0;
}

// Runs the saver in `folder` on the display. With transitions > 0 it waits for
// that many transitions to start; with 0 it lets the program show its window
// for holdMs.
RunResult RunSaver(const std::string& folder, const VirtualDisplay& display, int transitions, int holdMs) {
  RunResult r;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return r;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("MORVEL_TRACE=", 0) == 0 ||
        v.rfind("XDG_", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("HOME=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("DISPLAY=" + display.name);
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("MORVEL_TRACE=1");
  env.push_back("HOME=" + folder + "/home");
  env.push_back("XDG_RUNTIME_DIR=" + folder + "/run");
  env.push_back("XDG_CONFIG_HOME=" + folder + "/config");
  env.push_back("XDG_DATA_HOME=" + folder + "/data");
  const auto t0 = WallClock::now();
  const pid_t pid = Spawn({folder + "/morvel", "/s"}, env, -1, pipeFds[1]);
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return r;
  }
  std::string pending;
  int firstFrames = 0;
  bool done = false;
  while (!done && MsSince(t0) < kRunTimeoutMs) {
    const double left = transitions > 0 ? kRunTimeoutMs - MsSince(t0) : holdMs - MsSince(t0);
    if (left <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min(left, 200.0)) + 1) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;  // the program ended
    const double arrived = MsSince(t0);
    pending.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      std::istringstream in(line);
      std::string tag, phase;
      double ms = 0;
      if (!(in >> tag >> ms >> phase) || tag != "morvel-trace") continue;
      r.trace += line + '\n';
      if (!r.phases.count(phase)) r.phases[phase] = ms;
      if (phase == "first-frame") {
        if (++firstFrames == 1) {
          r.firstFrameMs = arrived;
          r.traceFirstFrameMs = ms;
        }
        if (transitions > 0 && firstFrames > transitions) done = true;
      } else if (phase == "frame") {
        FrameTime f;
        unsigned delay = 0;
        double margin = 0;
        if (!(in >> f.late)) continue;
        if (in >> delay >> margin) f.readyMargin = margin;
        r.frames.push_back(f);
      }
    }
  }
  r.peakKb = PeakResidentKb(pid);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipeFds[0]);
  r.ok = transitions > 0 ? done : true;
  return r;
}

void WriteSaver(const std::string& folder, const std::vector<std::string>& pictures) {
  fs::create_directories(folder + "/sample");
  for (const char* sub : {"home", "config", "data"}) fs::create_directories(folder + "/" + sub);
  fs::create_directories(folder + "/run");
  fs::permissions(folder + "/run", fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream ini(folder + "/morvel.002");
  ini << "[Set]\nImageInterval=1\nImageSize=0\nImageSequence=0\nEffectSpeed2=2\nBackgroundColor=0\n"
         "ShowSplash=0\nPlayMusic=0\nKeyboardPress=1\nMousePress=1\nMouseMove=0\n[Caption]\nPosition=0\n[Pictures]\n";
  for (const std::string& p : pictures) ini << p << "=1\n";
  ini << "[Music]\n";
}

// What the machine alone loses of a frame's time. Every Delay, the hold a window
// makes before a frame's last band, followed by a round trip to the display's server, with nothing drawn:
// the wake-ups a frame that was ready in time still needs to reach the screen.
// Counts the round trips that ended more than kLateToleranceMs after their
// usual time (the median), as the window's pacer expects the usual time.
struct TimedRoundTrips {
  size_t late = 0;
  size_t count = 0;
};

TimedRoundTrips TimeRoundTrips(const VirtualDisplay& d, int count, double delayMs) {
  TimedRoundTrips result;
  Display* display = XOpenDisplay(d.name.c_str());
  if (display == nullptr) return result;
  std::vector<double> ends;
  const double t0 = SteadyMs();
  for (int k = 1; k <= count; ++k) {
    const double due = t0 + k * delayMs;
    WaitUntilSteadyMs(due);  // the window's own hold
    XSync(display, False);
    ends.push_back(SteadyMs() - due);
  }
  XCloseDisplay(display);
  const double usual = Median(ends);
  for (double e : ends) result.late += e - usual > kLateToleranceMs;
  result.count = ends.size();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 8;
  bool keep = false;
  std::string sizes = "1080p,4k";
  std::string program = MORVEL_EXE;
  for (int i = 1; i < argc; ++i) {
    if (std::sscanf(argv[i], "--runs=%d", &runs) == 1) runs = std::max(runs, 1);
    if (std::strncmp(argv[i], "--sizes=", 8) == 0) sizes = argv[i] + 8;
    if (std::strcmp(argv[i], "--keep") == 0) keep = true;
    if (std::strncmp(argv[i], "--program=", 10) == 0) program = argv[i] + 10;
  }
  const std::vector<ScreenSize> all = {{"1080p", 1920, 1080}, {"4k", 3840, 2160}};

  char tmpl[] = "/tmp/startup-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const std::string work = tmpl;
  const std::string full = work + "/saver", empty = work + "/empty";
  std::vector<std::string> names = {"first.jpg", "second.jpg", "third.jpg"};
  WriteSaver(full, names);
  WriteSaver(empty, {});
  for (const std::string& folder : {full, empty}) fs::copy_file(program, folder + "/morvel");
  std::printf("startup bench: writing three 6000 x 4000 JPEGs\n");
  for (size_t i = 0; i < names.size(); ++i) WritePicture(full + "/sample/" + names[i], static_cast<uint32_t>(i + 1));
  const std::string first = full + "/sample/" + names[0];

  int status = 0;
  for (const ScreenSize& s : all) {
    if (sizes.find(s.name) == std::string::npos) continue;
    DecodeAndPrepareMs(first, s);  // warms the file cache and the code

    std::optional<VirtualDisplay> display = StartDisplay(s, work + "/xvfb-" + s.name + ".log");
    if (!display) {
      std::fprintf(stderr, "startup bench: no virtual display at %s\n", s.name);
      status = 1;
      continue;
    }
    // The machine's own share, right before the program's runs and at their Delay.
    const TimedRoundTrips alone = TimeRoundTrips(*display, kRoundTrips, kDelayMs);
    std::vector<double> emptyPeaks;
    for (int i = 0; i < std::min(runs, 3); ++i) emptyPeaks.push_back(RunSaver(empty, *display, 0, 2000).peakKb);
    std::vector<double> decodes, firsts, traceFirsts, peaks, ratios;
    std::vector<FrameTime> frames;
    std::map<std::string, std::vector<double>> phases;
    for (int i = 0; i < runs; ++i) {
      const double decode = DecodeAndPrepareMs(first, s);
      RunResult r = RunSaver(full, *display, kTransitionsPerRun, 0);
      if (keep) std::ofstream(work + "/trace-" + s.name + "-" + std::to_string(i) + ".log") << r.trace;
      if (!r.ok) {
        std::fprintf(stderr, "startup bench: run %d at %s did not reach %d transitions\n", i, s.name,
                     kTransitionsPerRun);
        status = 1;
        continue;
      }
      decodes.push_back(decode);
      ratios.push_back(r.firstFrameMs / decode);
      firsts.push_back(r.firstFrameMs);
      traceFirsts.push_back(r.traceFirstFrameMs);
      peaks.push_back(r.peakKb);
      frames.insert(frames.end(), r.frames.begin(), r.frames.end());
      for (const auto& [phase, ms] : r.phases) phases[phase].push_back(ms);
    }
    StopDisplay(*display);
    if (firsts.empty()) continue;

    const double frameKb = static_cast<double>(s.width) * s.height * 3 / 1024;
    const double decode = Median(decodes), firstFrame = Median(firsts);
    const double peak = Median(peaks), emptyPeak = Median(emptyPeaks);
    size_t late = 0, lateReady = 0;
    double worst = 0;
    for (const FrameTime& f : frames) {
      if (f.late > kLateToleranceMs) {
        ++late;
        lateReady += f.readyMargin.value_or(-1) >= 0;
      }
      worst = std::max(worst, f.late);
    }
    std::printf("\n== %s (%d x %d), %d runs\n", s.name, s.width, s.height, static_cast<int>(firsts.size()));
    std::printf("  trace phases (median ms since the program started):\n");
    std::vector<std::pair<double, std::string>> ordered;
    for (const auto& [phase, v] : phases) ordered.push_back({Median(v), phase});
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [ms, phase] : ordered) std::printf("    %-18s %9.1f\n", phase.c_str(), ms);
    std::printf("  decode and prepare alone:   %8.1f ms (median; each run against its own: below)\n", decode);
    std::printf("  first frame on screen:      %8.1f ms after the start (%.1f ms by the program's own clock)\n",
                firstFrame, Median(traceFirsts));
    std::printf("  peak memory:                %8.1f MB (%.1f screen frames); empty window %.1f MB\n", peak / 1024,
                peak / frameKb, emptyPeak / 1024);
    std::printf("  frames: %zu, late by more than %.1f ms: %zu, worst %.1f ms\n", frames.size(), kLateToleranceMs,
                late, worst);
    std::printf("  late frames that were ready before their time: %zu of %zu\n", lateReady, late);
    std::printf("  the machine alone: %zu of %zu timed round trips to the server late by more than %.1f ms (%.2f %%)\n",
                alone.late, alone.count, kLateToleranceMs,
                alone.count == 0 ? 0.0 : 100.0 * static_cast<double>(alone.late) / alone.count);
    std::printf("  first frame over decode:    %8.3f (the medians' ratio)\n", firstFrame / decode);
    std::printf("ratio first-picture-%s %.3f\n", s.name, Median(ratios));
    std::printf("ratio peak-memory-%s %.3f\n", s.name, (peak - emptyPeak) / frameKb);
    std::printf("ratio late-frames-%s %.4f\n", s.name, frames.empty() ? 0.0 : static_cast<double>(late) / frames.size());
  }
  if (keep)
    std::printf("work folder kept: %s\n", work.c_str());
  else
    fs::remove_all(work);
  return status;
}
