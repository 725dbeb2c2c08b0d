// Frame pacing on the real clock: 600 frames through the game's own WaitFrame on the SDL
// platform, in a real X11 window on a private Xvfb, so the wait is the one the game makes
// on the X connection. With the period error of every frame, the processor time it cost,
// and how often the waiting thread woke.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/null_media.h"
#include "platform/sdl/sdl_platform.h"
#include "xvfb.h"

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times this thread went to sleep of its own accord: each ends in a wake-up.
long Sleeps() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return r.ru_nvcsw;
}

void BM_PacedFrames(benchmark::State& state) {
  marule::test::Xvfb x;
  if (x.name().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  setenv("DISPLAY", x.name().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  {
    marule::NullMediaDevice media;
    marule::SdlPlatform platform(media);
    marule::FontText text;
    marule::GameWindow window(platform, MARULE_BUILD_DIR, text);
    std::string why;
    if (!platform.OpenWindow("marule", 480, 360, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") {
      state.SkipWithError("not an X11 window");
      return;
    }
    constexpr int kFrames = 600;
    for (auto _ : state) {
      std::vector<double> errors;
      window.WaitFrame(window.FramePeriod());  // the first wait starts the marks
      window.AdvanceCadence();
      auto last = std::chrono::steady_clock::now();
      const double cpu0 = CpuSeconds();
      const long sleeps0 = Sleeps();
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
      state.counters["wakeups_per_frame"] = static_cast<double>(Sleeps() - sleeps0) / kFrames;
    }
  }
  SDL_Quit();
  unsetenv("DISPLAY");
}
BENCHMARK(BM_PacedFrames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
