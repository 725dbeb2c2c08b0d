// What showing one finished picture costs in windows of common sizes: the picture is
// scaled by whole steps into the window's framebuffer between black bars. SDL's dummy
// video driver keeps the window in memory, so the figure is our part alone (the copy and
// the scaling), without a display server. "full": every row differs from the picture
// shown before, so all of it goes out; "same": an unchanged picture, nothing goes out.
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
  const bool changing = state.range(2) != 0;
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
  Surface pictures[2] = {Surface(480, 360), Surface(480, 360)};
  pictures[0].Clear(RGB(230, 230, 230));
  pictures[1].Clear(RGB(20, 30, 40));
  unsigned n = 0;
  for (auto _ : state) platform.Present(pictures[changing ? ++n % 2 : 0]);
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h) + (changing ? ", full" : ", same"));
}
BENCHMARK(Present)
    ->ArgNames({"w", "h", "full"})
    ->Args({480, 360, 1})
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 1})
    ->Args({2560, 1440, 1})
    ->Args({3840, 2160, 1})
    ->Args({480, 360, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
