// A private X server for the real-window tests, and the few X requests they need:
// find the game's window, read its size and pixels, ask it to close, type keys.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "xvfb.h"

typedef struct _XDisplay Display;

namespace marule::test {

// How long the waits on a window give the game, as elapsed time: generous, for a loaded
// machine. A wait that holds returns as soon as it does.
inline constexpr int kWaitMs = 60000;

// Time since it was started, on the steady clock: what every wait here counts.
class Stopwatch {
 public:
  int ElapsedMs() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start_)
                                .count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Polls `done` every pollMs until it holds, for at most timeoutMs; whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs, int pollMs = 20);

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
// those name a locale. In a process group of its own (ownGroup), it and whatever it starts
// get a signal together, as from Ctrl+C in a terminal, and all of them end with it.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        bool ownGroup = false);
  ~Child();
  // The exit code, or nullopt when it has not ended within timeoutMs.
  std::optional<int> Wait(int timeoutMs);
  pid_t pid() const { return pid_; }
  // Sends `signal` to the child, or to its whole group when it has one of its own.
  void Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  bool ownGroup_ = false;
  std::optional<int> code_;
};

struct WindowInfo {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
};

// The top-level window whose name is `title`, once it is mapped.
std::optional<WindowInfo> WaitForWindow(Display* d, const std::string& title,
                                        int timeoutMs = kWaitMs);
// The first mapped top-level window of a private server, whatever its title: the error
// box names itself in UTF-8 only, which the by-name lookup does not read. 0 on timeout.
unsigned long WaitForAnyWindow(Display* d, int timeoutMs = kWaitMs);
// Whether every mapped top-level window has gone (a program that ended takes its windows
// with it once the server has seen it go), within timeoutMs.
bool WaitForNoWindow(Display* d, int timeoutMs = kWaitMs);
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
// A key press and release through XTEST, by key name ("z", "Down", "Escape"). With holdMs
// 0 both reach the game at once, and no stall of the test leaves the key down longer: a
// key the game reads once a frame (Esc in a match) still counts; the menus, which read
// each key twice, need the key held (HoldKeyUntil).
void TypeKey(Display* d, const char* keysym, int holdMs = 60);
// Holds a key down until `taken` holds (the game has done what the key asks), then lets
// it go; whether it was taken within timeoutMs. A key that is held is taken even where
// the game has not yet seen the last key go up (the menus wait out their delay for it),
// which a tap could be lost to.
bool HoldKeyUntil(Display* d, const char* keysym, const std::function<bool()>& taken,
                  int timeoutMs = kWaitMs);
// One half of a key stroke through XTEST: the key goes down, or up.
void SendKey(Display* d, const char* keysym, bool down);
// Moves the keyboard's focus to no window at all, or to `window`, as a click elsewhere
// or on the window would.
void FocusNothing(Display* d);
void FocusWindow(Display* d, unsigned long window);
// Keys pressed in order, held together, released in reverse order ({"Alt_L", "Return"}).
void TypeChord(Display* d, const std::vector<std::string>& keysyms, int holdMs = 60);
void SleepMs(int ms);

// Mismatches between `shot` (the visible part of a w x h window) and `picture` shown at
// the largest whole scale that fits (never below 1), centred on black: "" when none.
std::string ScaledMismatches(const Surface& shot, int w, int h, const Surface& picture);

// The pixel at (x, y) as "(r, g, b)", for the message of a wait that ran out.
std::string PixelText(const Surface& s, int x, int y);

// The game's window seen from outside, as a player sees it: its pictures, and waits for
// what they show. Each wait remembers the last picture it captured, for its message.
class WindowView {
 public:
  WindowView(Display* d, unsigned long window, int width = 480, int height = 360)
      : d_(d), window_(window), width_(width), height_(height) {}
  Surface Shot() const { return Capture(d_, window_, width_, height_); }
  // Whether the window shows exactly `picture` now.
  bool Shows(const Surface& picture);
  // Captures until `shows` holds for a picture, for at most timeoutMs.
  bool WaitFor(const std::function<bool(const Surface&)>& shows, int timeoutMs = kWaitMs);
  // Until the window shows exactly `picture`.
  bool WaitForPicture(const Surface& picture, int timeoutMs = kWaitMs);
  // Until the picture has changed `count` times from the one it shows now: the game has
  // drawn that many new frames, and from 2 on it has read every key sent before the call
  // (the first new frame may have read its keys before they came).
  bool WaitForNewPictures(int count, int timeoutMs = kWaitMs);
  // The last picture a wait captured.
  const Surface& last() const { return last_; }
  // How many of its pixels differ from `picture`, and the first of them.
  std::string DifferenceFrom(const Surface& picture) const;

 private:
  Display* d_;
  unsigned long window_;
  int width_, height_;
  Surface last_;
};

}  // namespace marule::test
