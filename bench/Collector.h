// What the Google Benchmark binaries share: running the benchmarks with the
// usual table and keeping each one's time, for the ratio lines they print.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvel::bench {

// Prints the usual table and remembers each benchmark's processor time per
// iteration, by its name.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Runs the benchmarks the command line selects and returns their times; nothing
// when the command line holds an option the library does not know.
inline std::optional<std::map<std::string, double>> RunCollected(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return std::nullopt;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  return std::move(collector.times);
}

}  // namespace morvel::bench
