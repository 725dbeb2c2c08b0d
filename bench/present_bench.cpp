// What showing one finished picture costs in windows of common sizes: the software
// renderer scales 480 x 360 by whole steps and clears the bars. SDL's dummy video driver
// keeps the window in memory, so the figure is the copy alone, without a display server.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "draw/surface.h"
#include "platform/null_media.h"
#include "platform/sdl/sdl_platform.h"

namespace {

using namespace marule;

void Present(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  NullMediaDevice media;
  SdlPlatform platform(media);
  std::string error;
  if (!platform.OpenWindow("marule", 480, 360, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The platform's window is the only one, so it has the first id.
  SDL_Window* window = SDL_GetWindowFromID(1);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  SDL_SetWindowSize(window, w, h);
  platform.PumpMessages();
  Surface picture(480, 360);
  picture.Clear(RGB(230, 230, 230));
  for (auto _ : state) platform.Present(picture);
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
}
BENCHMARK(Present)
    ->Args({480, 360})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
