// Frame pacing on the real clock: 600 frames through the game's own WaitFrame on the
// SDL platform, with the period error of every frame and the processor time it cost.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/null_media.h"
#include "platform/sdl/sdl_platform.h"

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_PacedFrames(benchmark::State& state) {
  // No display is needed: SDL's offscreen driver still runs the event queue.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  marule::NullMediaDevice media;
  marule::SdlPlatform platform(media);
  marule::FontText text;
  marule::GameWindow window(platform, MARULE_BUILD_DIR, text);
  std::string why;
  if (!platform.OpenWindow("marule", 480, 360, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  constexpr int kFrames = 600;
  for (auto _ : state) {
    std::vector<double> errors;
    window.WaitFrame(window.FramePeriod());  // the first wait starts the marks
    window.AdvanceCadence();
    auto last = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    const auto wall0 = last;
    for (int i = 0; i < kFrames; ++i) {
      const int period = window.FramePeriod();
      window.WaitFrame(period);
      const auto now = std::chrono::steady_clock::now();
      errors.push_back(
          std::abs(std::chrono::duration<double, std::milli>(now - last).count() - period));
      last = now;
      window.AdvanceCadence();
    }
    const double wall = std::chrono::duration<double>(last - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::sort(errors.begin(), errors.end());
    state.counters["median_err_ms"] = errors[errors.size() / 2];
    state.counters["p99_err_ms"] = errors[errors.size() * 99 / 100];
    state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
  }
}
BENCHMARK(BM_PacedFrames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
