#include "platform/sdl/display_wait.h"

#include <thread>

namespace marule {

// Windows' messages arrive through the thread's own queue, not a descriptor a wait could
// watch: nothing attaches, and the frame wait waits in SDL's event queue.
bool DisplayWait::Attach(SDL_Window*) {
  connection_ = -1;
  return false;
}

bool DisplayWait::Readable() const {
  return false;
}

void DisplayWait::SleepUntil(std::chrono::steady_clock::time_point deadline) const {
  std::this_thread::sleep_until(deadline);
}

bool HasDesktop() {
  // A Windows program always runs on its session's desktop.
  return true;
}

}  // namespace marule
