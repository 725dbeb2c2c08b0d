// Our stand-in for the operating system: the millisecond clock and the time of day, the
// window and its messages, the key state, presenting a picture, the media device. The
// game talks to nothing else; sdl/ (the desktop), headless/ (the runner and the tests)
// and web/ (a web page) implement it. BACKENDS.md beside this header says what every
// backend must do and what it may, and what each one implements and lacks; one test
// holds them all to it (tests/platform_contract_test.cpp). (There are no timer
// resolution calls: on Linux and in a browser the clock and the waits keep to the
// millisecond without asking.)
//
// What every backend shares sits beside this header, free of SDL and of the browser: the
// key latch and its holders (key_latch.h), the gamepad's buttons, dead zone and keys
// (gamepad.h), the deadline rule of frame waits (clock.h), the walk from what was drawn
// to the rows a present must compare (changed_rows.h).
//
// src/platform/ includes the drawing layer (the picture it presents) and the engine's
// keys and time of day only; each backend below it adds its own libraries and nothing of
// the game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "match/keys.h"
#include "match/time_of_day.h"

namespace marule {

class Surface;

// One channel of the media device: its number, 0 to kMediaChannels - 1, and the game's
// name for it ("SetO"), which the sound log uses.
constexpr int kMediaChannels = 16;
struct MediaChannel {
  int index = 0;
  std::string_view name;
};

// Plays sounds on numbered channels, each holding one sound at a time. Nothing is ever
// reported back: a channel that cannot be opened stays silent, and a call the device
// cannot carry out does nothing.
class MediaDevice {
 public:
  virtual ~MediaDevice() = default;
  // Opens the channel on `file`, relative to the data folder ("snd/seto.wav"; a .mid file
  // is a tune, anything else a wave), or on nothing when `file` is empty. Whatever the
  // channel held before is closed first.
  virtual void Open(MediaChannel channel, std::string_view file) = 0;
  // Starts the channel's sound from its beginning, cutting it off if it was playing.
  virtual void Play(MediaChannel channel) = 0;
  virtual void Stop(MediaChannel channel) = 0;
  virtual void Close(MediaChannel channel) = 0;
};

// The window's own events, raised while messages are pumped.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void OnCloseRequest() = 0;  // close box, SIGTERM/SIGINT, or CloseWindow()
  virtual void OnUnload() = 0;        // the window is going away; raised once
};

// The keys and the time of day are what the engine asks of the world: the platform
// answers both itself, so a match's frame step talks to it directly.
class Platform : public KeyInput, public TimeOfDaySource {
 public:
  // The millisecond clock: 32 bits, wrapping; differences are taken modulo 2^32.
  virtual uint32_t NowMs() = 0;
  // TimeOfDayMs(): the time of day in ms, for seeding the random generator.

  // Creates and shows the window with its caption and a width x height client area.
  // Returns false with a reason when no window can be had.
  virtual bool OpenWindow(const char* caption, int width, int height, std::string* error) = 0;
  virtual void SetEventHandler(WindowEvents* events) = 0;
  // Closes the window as the program's own request: raises OnCloseRequest, then OnUnload.
  virtual void CloseWindow() = 0;

  // Frame waits: BeginFrameWait marks the start of a WaitFrame call; then messages are
  // pumped and the wait blocks until the clock reaches deadlineMs or a message arrives.
  virtual void BeginFrameWait() {}
  virtual void PumpMessages() = 0;
  virtual void WaitForMessagesUntil(uint32_t deadlineMs) = 0;

  // Shows a finished picture in the window.
  virtual void Present(const Surface& picture) = 0;

  virtual MediaDevice& Media() = 0;

  // A message the program cannot go on after: standard error, and a message box where
  // a display exists.
  virtual void ShowFatalError(const std::string& message) = 0;
};

}  // namespace marule
