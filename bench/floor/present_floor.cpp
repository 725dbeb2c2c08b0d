// The floor the game is measured against: a program that does nothing but show a full
// new 480 x 360 picture FPS times a second in the game's own window, through the very
// presenting path the game uses, and handle the window's messages. Every row of each
// picture differs from the one before, so no present can be skipped or shortened.
// Usage: present_floor FPS. Ends on the window's close request, SIGTERM or SIGINT.
#include <SDL.h>
#include <time.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw/surface.h"
#include "platform/null_media.h"
#include "platform/sdl/sdl_platform.h"

namespace {

using namespace marule;

class QuitFlag final : public WindowEvents {
 public:
  void OnCloseRequest() override { quit = true; }
  void OnUnload() override {}
  bool quit = false;
};

Surface Picture(int shade) {
  Surface s(480, 360);
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 480; ++x) s.Set(x, y, RGB(x / 2, (y + shade) % 256, shade));
  return s;
}

void AddNs(timespec& t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
}

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  const int fps = argc > 1 ? std::atoi(argv[1]) : 0;
  if (fps <= 0 || fps > 1000) {
    std::fprintf(stderr, "usage: present_floor FPS\n");
    return 2;
  }
  int code = 0;
  {
    NullMediaDevice media;
    SdlPlatform platform(media);
    QuitFlag events;
    platform.SetEventHandler(&events);
    std::string error;
    if (!platform.OpenWindow("marule floor", 480, 360, &error)) {
      std::fprintf(stderr, "present_floor: %s\n", error.c_str());
      code = 1;
    } else {
      const Surface pictures[2] = {Picture(0), Picture(128)};
      // Absolute deadlines on the monotonic clock: one sleep per frame, no drift.
      const long periodNs = 1000000000L / fps;
      timespec next{};
      clock_gettime(CLOCK_MONOTONIC, &next);
      for (unsigned frame = 0; !events.quit; ++frame) {
        platform.PumpMessages();
        if (events.quit) break;
        platform.Present(pictures[frame % 2]);
        AddNs(next, periodNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
      }
    }
  }
  SDL_Quit();
  return code;
}
