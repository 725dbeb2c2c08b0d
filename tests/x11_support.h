// A private X server for the real-window tests, and the few X requests they need:
// find the game's window, read its size and pixels, ask it to close, type keys.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "xvfb.h"

typedef struct _XDisplay Display;

namespace marule::test {

// Xvfb on a display number it picks itself (-displayfd), stopped by the destructor.
class XServer {
 public:
  // screen: Xvfb's WIDTHxHEIGHTxDEPTH.
  explicit XServer(const std::string& screen = "800x600x24");
  ~XServer();
  bool ok() const { return display_ != nullptr; }
  const std::string& name() const { return server_.name(); }
  Display* display() const { return display_; }

 private:
  Xvfb server_;
  Display* display_ = nullptr;
};

// A child process with extra environment variables ("NAME=VALUE", each in place of the
// inherited one). It runs in the C locale, so the game speaks its own Japanese, unless
// those name a locale.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~Child();
  // The exit code, or nullopt when it has not ended within timeoutMs.
  std::optional<int> Wait(int timeoutMs);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

struct WindowInfo {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
};

// The top-level window whose name is `title`, once it is mapped.
std::optional<WindowInfo> WaitForWindow(Display* d, const std::string& title, int timeoutMs);
// The first mapped top-level window of a private server, whatever its title: the error
// box names itself in UTF-8 only, which the by-name lookup does not read. 0 on timeout.
unsigned long WaitForAnyWindow(Display* d, int timeoutMs);
// The window's client area as the screen shows it.
Surface Capture(Display* d, unsigned long window, int width, int height);
// The part of the window that lies on the screen, from the window's top-left corner: a
// window larger than the screen has no pixels beyond it.
Surface CaptureVisible(Display* d, unsigned long window);
// Resizes the window as a window manager would, and waits for the server to do it. The
// window moves to the screen's top-left corner, so as much of it as fits is on screen.
void ResizeWindow(Display* d, unsigned long window, int width, int height);
// The window's current size.
WindowInfo Geometry(Display* d, unsigned long window);
// What the window manager's close button would send.
void RequestClose(Display* d, unsigned long window);
// A key press and release through XTEST, by key name ("z", "Down", "Escape").
void TypeKey(Display* d, const char* keysym, int holdMs = 60);
// Keys pressed in order, held together, released in reverse order ({"Alt_L", "Return"}).
void TypeChord(Display* d, const std::vector<std::string>& keysyms, int holdMs = 60);
void SleepMs(int ms);

}  // namespace marule::test
