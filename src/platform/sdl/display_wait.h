// Waiting on the display's own connection, where the video driver has one that a wait can
// watch (X11: display_wait_x11.cpp). Elsewhere nothing attaches, and the frame wait
// waits in SDL's event queue instead.
#pragma once

#include <chrono>

struct SDL_Window;

namespace marule {

class DisplayWait {
 public:
  // Watches the connection that shows `window`; false when there is none to watch.
  bool Attach(SDL_Window* window);
  void Detach() { connection_ = -1; }
  bool attached() const { return connection_ >= 0; }
  // Whether the connection has something to read now.
  bool Readable() const;
  // Sleeps until the connection has something to read, `deadline` comes, or a signal
  // arrives, whichever is first.
  void SleepUntil(std::chrono::steady_clock::time_point deadline) const;

 private:
  int connection_ = -1;  // the connection's descriptor, or -1
};

// Whether there is a desktop to show a window or a message box on at all.
bool HasDesktop();

}  // namespace marule
