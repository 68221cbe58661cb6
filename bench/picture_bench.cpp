// Loading and preparing a 6000 x 4000 JPEG for a 1920 x 1080 control (fit mode 0),
// against a plain full-size decode of the same file by the JPEG library, both
// measured in this run. Prints "ratio picture-prepare-6000x4000 VALUE": the cost
// of loading and preparing as a multiple of the plain decode alone. A second
// line gives the same against a decode into one reused, warm buffer.
//
// It also renders a tiny GIF that declares a 6400 x 14336 screen for a 1920 x
// 1080 control, in a child process whose peak resident memory is read, and
// prints "ratio peak-memory-gif-6400x14336-1080p VALUE": the peak above the
// child's memory before the load, in screen frames (1920 x 1080 x 3 bytes).
// The same with the picture loaded at its full size first is printed beside it
// as "...-full-decode".
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/image/Encode.h"
#include "transition/PictureLoad.h"
#include "transition/PicturePrepare.h"

namespace {

using namespace morvel;

std::string g_path;

// A photograph-like picture: smooth gradients with fine texture, so that the
// file has the entropy-coded bulk of a real photo.
void WritePicture(const std::string& path) {
  Bitmap b(6000, 4000);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>(noise >> 28) - 8;
      row[3 * x] = static_cast<uint8_t>(std::clamp(x / 24 + n, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y / 16 + n, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp((x + y) / 40 + n, 0, 255));
    }
  }
  EncodeJpeg(b, path, 90);
}

struct Errors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// The baseline: the JPEG library decoding the whole file at full size with its
// default options into a new RGB buffer, as any load of a new picture must. The
// buffer is left uninitialised, so the baseline pays for nothing but the decode
// and the memory it writes. With reuseBuffer set, one buffer serves every
// iteration: the decode alone with warm memory, a stricter baseline than any
// real load has.
void PlainDecode(benchmark::State& state, bool reuseBuffer) {
  std::unique_ptr<uint8_t[]> kept;
  for (auto _ : state) {
    FILE* f = std::fopen(g_path.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    Errors err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); };
    if (setjmp(err.jump)) {
      jpeg_destroy_decompress(&cinfo);
      std::fclose(f);
      state.SkipWithError("decode failed");
      break;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    std::unique_ptr<uint8_t[]> fresh;
    if (!reuseBuffer || !kept) fresh.reset(new uint8_t[stride * cinfo.output_height]);
    uint8_t* pixels = reuseBuffer ? (kept ? kept.get() : fresh.get()) : fresh.get();
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
    if (reuseBuffer && !kept) kept = std::move(fresh);
  }
}

// What the component does for each picture: load (reduced where fitting allows)
// and prepare.
void LoadAndPrepare(benchmark::State& state) {
  PrepareInput in;
  in.clientWidth = 1920;
  in.clientHeight = 1080;
  in.fitMode = 0;
  for (auto _ : state) {
    PreparedPicture prepared;
    in.sourceSize = LoadPictureByKind(prepared.picture, g_path, clBlack,
                                      {[&](Size full) { return FitDecodeSize(in, full); }, true});
    PreparePicture(in, prepared);
    if (prepared.picture.GetSize() != Size{1620, 1080}) {
      state.SkipWithError("unexpected prepared size");
      break;
    }
    benchmark::DoNotOptimize(prepared.picture.ScanLine(0));
  }
}

// A value in kB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

// Loads and prepares the GIF for a 1920 x 1080 control in a child process and
// returns the child's peak resident memory above its memory before the load, in
// bytes; -1 when that cannot be measured. fitted: the load gets the fitted size.
double GifPeakBytes(const std::string& path, bool fitted) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    double result = -1;
    {
      // Resets the peak to the present size (Linux 4.0 and later).
      std::ofstream("/proc/self/clear_refs") << "5";
      const long before = StatusKb("VmRSS");
      PrepareInput in;
      in.clientWidth = 1920;
      in.clientHeight = 1080;
      in.fitMode = 0;
      PreparedPicture prepared;
      ReducedDecode reduce;
      if (fitted) reduce.minimumSize = [&](Size full) { return FitDecodeSize(in, full); };
      in.sourceSize = LoadPictureByKind(prepared.picture, path, clBlack, reduce);
      PreparePicture(in, prepared);
      const long peak = StatusKb("VmHWM");
      if (before > 0 && peak > 0 && prepared.picture.GetSize() == Size{482, 1080})
        result = static_cast<double>(peak - before) * 1024;
    }
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(fds[1]);
  double result = -1;
  if (pid < 0 || ::read(fds[0], &result, sizeof result) != sizeof result) result = -1;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return result;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  g_path = (std::filesystem::temp_directory_path() / ("picture-bench-" + std::to_string(::getpid()) + ".jpg")).string();
  WritePicture(g_path);
  // The GIF first, while the heap is small, so that its child process finds
  // few freed pages it could reuse unseen: one pixel on a declared screen of
  // 6400 x 14336.
  const std::string gif = g_path + ".gif";
  GifPicture g;
  g.screenWidth = 6400;
  g.screenHeight = 14336;
  g.width = g.height = 1;
  g.indices = {0};
  g.palette = {MakeColor(255, 255, 255), MakeColor(0, 0, 0)};
  EncodeGif(g, gif);
  const double frame = 1920.0 * 1080 * 3;
  const double fittedPeak = GifPeakBytes(gif, true);
  const double fullPeak = GifPeakBytes(gif, false);
  std::printf("GIF of %ju bytes declaring 6400 x 14336 at 1920 x 1080: peak %.1f MB above the start (%.1f MB when "
              "loaded at full size first)\n",
              static_cast<uintmax_t>(std::filesystem::file_size(gif)), fittedPeak / 1e6, fullPeak / 1e6);
  std::filesystem::remove(gif);

  benchmark::RegisterBenchmark("PlainDecode", PlainDecode, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::RegisterBenchmark("PlainDecodeReusedBuffer", PlainDecode, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::RegisterBenchmark("LoadAndPrepare", LoadAndPrepare)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove(g_path);

  auto& t = reporter.times;
  if (t.count("PlainDecode") && t.count("PlainDecodeReusedBuffer") && t.count("LoadAndPrepare")) {
    std::printf("ratio picture-prepare-6000x4000 %.3f\n", t["LoadAndPrepare"] / t["PlainDecode"]);
    std::printf("ratio picture-prepare-6000x4000-vs-warm-decode %.3f\n", t["LoadAndPrepare"] / t["PlainDecodeReusedBuffer"]);
    if (fittedPeak < 0 || fullPeak < 0) {
      std::fprintf(stderr, "picture bench: the GIF's peak memory could not be measured\n");
      return 1;
    }
    std::printf("ratio peak-memory-gif-6400x14336-1080p %.3f\n", fittedPeak / frame);
    std::printf("ratio peak-memory-gif-6400x14336-1080p-full-decode %.3f\n", fullPeak / frame);
    return 0;
  }
  std::fprintf(stderr, "picture bench: a benchmark failed\n");
  return 1;
}
