// The end-to-end tests' ear. SDL's file-writing audio driver writes what a
// sound device would play into a file; given a named pipe as that file, every
// device the program opens and closes becomes one session on the pipe.
//
//   pcm_tool capture PIPE PREFIX
//     reads the pipe until it is killed; session N goes to PREFIX-N.raw, and when
//     it ends, "N START END BYTES" (milliseconds since the tool started) is
//     appended to PREFIX.log.
//   pcm_tool probe FILE
//     for raw 44.1 kHz 16-bit stereo samples prints
//     "seconds S rms R loud L": the length, the loudness over all of it and the
//     seconds whose loudness is above 1 % of full scale.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "helpers/Pcm.h"

namespace {

int Capture(const char* pipe, const std::string& prefix) {
  const auto start = std::chrono::steady_clock::now();
  auto now = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<char> buffer(1 << 16);
  for (int session = 1;; ++session) {
    const int fd = ::open(pipe, O_RDONLY);  // waits for the next device
    if (fd < 0) return 1;
    const long long begun = now();
    const std::string name = prefix + "-" + std::to_string(session) + ".raw";
    FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) return 1;
    long long bytes = 0;
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out);
      std::fflush(out);
      bytes += n;
    }
    std::fclose(out);
    ::close(fd);
    FILE* log = std::fopen((prefix + ".log").c_str(), "a");
    if (log == nullptr) return 1;
    std::fprintf(log, "%d %lld %lld %lld\n", session, begun, static_cast<long long>(now()), bytes);
    std::fclose(log);
  }
}

int Probe(const char* file) {
  const morvel::testing::Pcm pcm = morvel::testing::ReadRaw(file, 44100, 2);
  double loud = 0.0;
  for (int64_t i = 0; i + 441 <= pcm.Frames(); i += 441) {
    const double r = std::max(morvel::testing::Rms(pcm, 0, i, i + 441), morvel::testing::Rms(pcm, 1, i, i + 441));
    if (r > 0.01) loud += 0.01;
  }
  std::printf("seconds %.2f rms %.4f loud %.2f\n", static_cast<double>(pcm.Frames()) / 44100.0,
              std::max(morvel::testing::Rms(pcm, 0), morvel::testing::Rms(pcm, 1)), loud);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "capture") == 0) return Capture(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return Probe(argv[2]);
  std::fprintf(stderr, "usage: pcm_tool capture PIPE PREFIX | pcm_tool probe FILE\n");
  return 2;
}
