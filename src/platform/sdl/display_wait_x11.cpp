#include "platform/sdl/display_wait.h"

#include <SDL.h>
// Last: the X11 headers it brings define macros (None, Bool, ...) that nothing above may see.
#include <SDL_syswm.h>
#include <poll.h>

#include <cstdlib>
#include <ctime>

namespace marule {

bool DisplayWait::Attach(SDL_Window* window) {
  connection_ = -1;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window && SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11)
    connection_ = ConnectionNumber(wm.info.x11.display);
  return attached();
}

bool DisplayWait::Readable() const {
  pollfd x{connection_, POLLIN, 0};
  return poll(&x, 1, 0) != 0;
}

void DisplayWait::SleepUntil(std::chrono::steady_clock::time_point deadline) const {
  // One sleep to the deadline itself, to the nanosecond: the thread wakes once a frame
  // unless a message comes first.
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::nanoseconds::zero()) return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  pollfd x{connection_, POLLIN, 0};
  ppoll(&x, 1, &timeout, nullptr);  // readable, the deadline, or a signal to look at
}

bool HasDesktop() {
  // Where X11 may be, so may Wayland: a session of either names its display.
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace marule
