// The long invariant soak: ten million engine frames, match after match in every mode and
// level with random keys for player 0, the state's invariants checked after every frame.
#include <benchmark/benchmark.h>

#include "support/soak.h"

namespace {

void BM_EngineSoak(benchmark::State& state) {
  const uint64_t frames = static_cast<uint64_t>(state.range(0));
  marule::SoakReport report;
  uint64_t total = 0;
  uint32_t seed = 20261218;
  for (auto _ : state) {
    report = marule::RunSoak(frames, seed++);
    total += report.frames;
    if (!report.invariantsHeld) state.SkipWithError(report.failure.c_str());
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["matches"] = static_cast<double>(report.matches);
  state.counters["invariants_held"] = report.invariantsHeld ? 1 : 0;
}

BENCHMARK(BM_EngineSoak)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
