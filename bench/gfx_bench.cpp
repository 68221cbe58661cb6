// Speed of the graphics core at 1920 x 1080, each figure given as a ratio to one
// memcpy of the frame measured in the same run (processor time, so that other
// load on the machine does not enter the figures).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "Collector.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"
#include "platform/gfx/Region.h"

namespace morvel {
namespace {

constexpr int32_t kW = 1920, kH = 1080;

Bitmap Picture() {
  Bitmap b(kW, kH);
  for (int32_t y = 0; y < kH; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (size_t i = 0; i < b.Stride(); ++i) p[i] = static_cast<uint8_t>(i * 7 + y * 13);
  }
  return b;
}

void Memcpy(benchmark::State& state) {
  const Bitmap src = Picture();
  Bitmap dst(kW, kH);
  const size_t bytes = src.Stride() * kH;
  for (auto _ : state) {
    std::memcpy(dst.ScanLine(0), src.ScanLine(0), bytes);
    benchmark::ClobberMemory();
  }
}

void Draw(benchmark::State& state) {
  const Bitmap src = Picture();
  Bitmap dst(kW, kH);
  for (auto _ : state) {
    DrawBitmap(dst, 0, 0, src);
    benchmark::ClobberMemory();
  }
}

// The rectangle styles' copy: a part of the new picture enlarged to the frame.
void StretchEnlarge(benchmark::State& state) {
  const Bitmap src = Picture();
  Bitmap dst(kW, kH);
  for (auto _ : state) {
    StretchCopy(dst, 0, 0, kW, kH, src, 160, 90, 1600, 900);
    benchmark::ClobberMemory();
  }
}

// The whole picture shrunk into most of the frame, and mirrored at full size.
void StretchShrink(benchmark::State& state) {
  const Bitmap src = Picture();
  Bitmap dst(kW, kH);
  for (auto _ : state) {
    StretchCopy(dst, 0, 0, 1600, 900, src, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
}

// Wider shrinks of the whole picture's width, as the expand styles draw: to
// half, to a fifth and to a twentieth of the frame.
void StretchNarrow(benchmark::State& state) {
  const Bitmap src = Picture();
  Bitmap dst(kW, kH);
  const int32_t width = kW / static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    StretchCopy(dst, 0, 0, width, kH, src, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
}

// The push styles' copies within the frame: the picture moved by a quarter, and
// squeezed into three quarters of the width or of the height.
void StretchSelf(benchmark::State& state) {
  Bitmap frame = Picture();
  const int32_t q = kW / 4, v = kH / 4;
  const Rect shapes[][2] = {
      {{q, 0, kW, kH}, {0, 0, kW - q, kH}},
      {{q, 0, kW, kH}, {0, 0, kW, kH}},
      {{0, v, kW, kH}, {0, 0, kW, kH}},
  };
  const auto& shape = shapes[state.range(0)];
  for (auto _ : state) {
    StretchCopySelf(frame, shape[0], shape[1]);
    benchmark::ClobberMemory();
  }
}

void StretchMirror(benchmark::State& state) {
  const Bitmap src = Picture();
  Bitmap dst(kW, kH);
  for (auto _ : state) {
    StretchCopy(dst, kW - 1, 0, -kW, kH, src, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
}

// 200 checkerboard cells, half the frame.
std::vector<Rect> Checker(int32_t cols, int32_t rows, bool all) {
  std::vector<Rect> cells;
  const int32_t cw = kW / cols, ch = kH / rows;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      if (all || (r + c) % 2 == 0) cells.push_back({c * cw, r * ch, (c + 1) * cw, (r + 1) * ch});
  return cells;
}

void ClippedDraw(benchmark::State& state) {
  const Bitmap src = Picture();
  Bitmap dst(kW, kH);
  const std::vector<Rect> cells = Checker(20, 20, false);
  const Region clip = Region::FromRects(cells);
  if (clip.RectCount() != 200) state.SkipWithError("expected 200 rectangles");
  for (auto _ : state) {
    DrawBitmapClipped(dst, 0, 0, src, clip);
    benchmark::ClobberMemory();
  }
}

// The styles build their masks by combining each new part into the running union.
void Union400(benchmark::State& state) {
  const std::vector<Rect> cells = Checker(20, 20, true);
  for (auto _ : state) {
    Region acc;
    for (const Rect& r : cells) acc.Union(r);
    benchmark::DoNotOptimize(acc.RectCount());
  }
}

void RoundRectRegion(benchmark::State& state) {
  for (auto _ : state) {
    Region r = Region::RoundRect(0, 0, kW, kH, kW / 2, kH / 2);
    benchmark::DoNotOptimize(r.RectCount());
  }
}

// A sweep's fan: the centre and 75 points on a circle around the frame.
void PolygonRegion(benchmark::State& state) {
  std::vector<Point> pts{{kW / 2, kH / 2}};
  const double radius = std::ceil(std::hypot(kW / 2, kH / 2));
  for (int k = 0; k < 75; ++k) {
    const double a = -std::numbers::pi / 2 + k * 2 * std::numbers::pi / 100;
    pts.push_back({kW / 2 + static_cast<int32_t>(std::lround(radius * std::cos(a))),
                   kH / 2 + static_cast<int32_t>(std::lround(radius * std::sin(a)))});
  }
  for (auto _ : state) {
    Region r = Region::Polygon(pts);
    benchmark::DoNotOptimize(r.RectCount());
  }
}

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchEnlarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchShrink)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchMirror)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchNarrow)->Arg(2)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchSelf)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClippedDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Union400)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundRectRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(PolygonRegion)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvel

int main(int argc, char** argv) {
  const auto times = morvel::bench::RunCollected(&argc, argv);
  if (!times) return 1;
  const auto& t = *times;
  const auto base = t.find("Memcpy");
  if (base == t.end() || base->second <= 0) return 0;
  const std::pair<const char*, const char*> claimed[] = {
      {"gfx-draw", "Draw"},
      {"gfx-stretch", "StretchEnlarge"},
      {"gfx-stretch-shrink", "StretchShrink"},
      {"gfx-stretch-half", "StretchNarrow/2"},
      {"gfx-stretch-mirror", "StretchMirror"},
      {"gfx-stretch-push", "StretchSelf/0"},
      {"gfx-stretch-squeeze", "StretchSelf/1"},
      {"gfx-clipped-draw", "ClippedDraw"},
      {"gfx-union-400", "Union400"},
      {"gfx-roundrect-region", "RoundRectRegion"},
      {"gfx-polygon-region", "PolygonRegion"},
  };
  for (const auto& [name, bench] : claimed) {
    const auto it = t.find(bench);
    if (it != t.end()) std::printf("ratio %s %.3f\n", name, it->second / base->second);
  }
  return 0;
}
