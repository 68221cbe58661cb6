// Speed of putting a picture list into random order, given as a ratio to copying
// the same list, measured in the same run (processor time). The shuffle runs
// before anything is shown, so it must stay a small multiple of a copy however
// long the list is. Prints "ratio shuffle-100k" and "ratio shuffle-300k".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Collector.h"
#include "core/MediaLists.h"

namespace morvel {
namespace {

// Entries as a builder writes them: folder, name and number, longer than a
// string keeps without allocating.
std::vector<std::string> PictureList(size_t count) {
  std::vector<std::string> list;
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) list.push_back("(File) C:\\Pictures\\Holiday\\IMG_" + std::to_string(100000 + i) + ".jpg");
  return list;
}

void Copy(benchmark::State& state) {
  const std::vector<std::string> list = PictureList(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> copy = list;
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// The same list is shuffled again and again: the cost does not depend on the
// order it starts in.
void Shuffle(benchmark::State& state) {
  std::vector<std::string> list = PictureList(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    ShuffleList(list);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(Copy)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(Shuffle)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvel

int main(int argc, char** argv) {
  const auto times = morvel::bench::RunCollected(&argc, argv);
  if (!times) return 1;
  const auto& t = *times;
  for (const char* size : {"100000", "300000"}) {
    const auto base = t.find(std::string("Copy/") + size);
    const auto shuffle = t.find(std::string("Shuffle/") + size);
    if (base == t.end() || shuffle == t.end() || base->second <= 0) continue;
    std::printf("ratio shuffle-%sk %.3f\n", std::string(size).substr(0, 3).c_str(), shuffle->second / base->second);
  }
  return 0;
}
