// Our stand-in for the operating system: the millisecond clock, the window and its
// messages, the key state, presenting a picture, the media device and the timer
// resolution calls. The game talks to nothing else; sdl/ and headless/ implement it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "match/keys.h"

namespace marule {

class Surface;

// Carries out media command strings ("open snd/seto.wav alias SetO", "play SetO notify
// from 0", ...). Results are never examined: a command it cannot carry out does nothing.
class MediaDevice {
 public:
  virtual ~MediaDevice() = default;
  virtual void Send(std::string_view command) = 0;
};

// The window's own events, raised while messages are pumped.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void OnCloseRequest() = 0;  // close box, SIGTERM/SIGINT, or CloseWindow()
  virtual void OnUnload() = 0;        // the window is going away; raised once
};

class Platform : public KeyInput {
 public:
  // The millisecond clock: 32 bits, wrapping; differences are taken modulo 2^32.
  virtual uint32_t NowMs() = 0;
  // The time of day in ms, for seeding the random generator.
  virtual uint32_t TimeOfDayMs() = 0;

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

  // Timer resolution requests. No-ops on Linux, kept where the game makes them.
  virtual void BeginPeriod(uint32_t ms) = 0;
  virtual void EndPeriod(uint32_t ms) = 0;

  // A message the program cannot go on after: standard error, and a message box where
  // a display exists.
  virtual void ShowFatalError(const std::string& message) = 0;
};

}  // namespace marule
