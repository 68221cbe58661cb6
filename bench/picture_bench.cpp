// Loading and preparing a 6000 x 4000 JPEG for a 1920 x 1080 control (fit mode 0),
// against a plain full-size decode of the same file by the JPEG library, both
// measured in this run. Prints "ratio picture-prepare-6000x4000 VALUE": the cost
// of loading and preparing as a multiple of the plain decode alone. A second
// line gives the same against a decode into one reused, warm buffer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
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
                                      {[&](Size full) { return FitDecodeSize(in, full); }});
    PreparePicture(in, prepared);
    if (prepared.picture.GetSize() != Size{1620, 1080}) {
      state.SkipWithError("unexpected prepared size");
      break;
    }
    benchmark::DoNotOptimize(prepared.picture.ScanLine(0));
  }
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
    return 0;
  }
  std::fprintf(stderr, "picture bench: a benchmark failed\n");
  return 1;
}
