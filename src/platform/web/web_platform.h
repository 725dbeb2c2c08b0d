// The platform in a web page, through the page's functions (web_host.h).
//
// Implements: the clock (the page's monotonic clock, in whole ms, wrapping at 2^32); the
// window as the page's canvas (the caption titles the page; closing leaves the page's
// message in its place); the keyboard, from the page's key events, let go when the page
// loses focus; gamepads in the standard layout, polled at every pump (kWebPadSlots of
// them); presenting the whole picture as RGBA; frame waits that sleep to the deadline
// through asyncify; the fatal message on the page and standard error; the time of day,
// its time zone read once a minute.
// Lacks: ending a frame wait early when a message comes (the page has nothing the game
// must handle before its next frame); sending only the rows that changed; the close box
// and fullscreen, which are the page's own (web/page.js); timer resolution requests
// (no-ops).
//
// It compiles without emscripten too: the native tests build it against a fake page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/key_latch.h"
#include "platform/platform.h"

namespace marule {

// Where the page puts the data files before the program starts.
inline constexpr const char* kWebDataFolder = "/data";

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(MediaDevice& media) : media_(media) {}

  uint32_t NowMs() override;
  uint32_t TimeOfDayMs() override;
  bool OpenWindow(const char* caption, int width, int height, std::string* error) override;
  void SetEventHandler(WindowEvents* events) override { events_ = events; }
  void CloseWindow() override;
  void BeginFrameWait() override;
  void PumpMessages() override;
  void WaitForMessagesUntil(uint32_t deadlineMs) override;
  void Present(const Surface& picture) override;
  MediaDevice& Media() override { return media_; }
  void BeginPeriod(uint32_t) override {}
  void EndPeriod(uint32_t) override {}
  void ShowFatalError(const std::string& message) override;
  bool KeyDown(Key key) override { return keys_.Query(key); }

 private:
  void PollGamepads();

  MediaDevice& media_;
  WindowEvents* events_ = nullptr;
  bool open_ = false;
  bool closed_ = false;
  uint32_t frame_ = 0;  // frame waits begun, numbered for the page as the headless runner does
  // The keyboard and each pad slot (its number) as holders.
  HeldKeys keys_;
  std::vector<uint8_t> rgba_;  // the picture as the canvas takes it
  // The engine asks for the time of day every frame; the page's time zone is read once a
  // minute.
  TimeOfDayClock timeOfDay_;
};

}  // namespace marule
