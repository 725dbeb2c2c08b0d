// The platform in a web page, through the page's functions (web_host.h).
//
// Implements: the clock (the page's monotonic clock less the time it spent hidden, in
// whole ms, wrapping at 2^32); the window as the page's canvas (the caption titles the
// page; closing ends the run, and a window opened after that starts the next one afresh);
// the keyboard, from the page's key events, let go when the page loses focus; gamepads in
// the standard layout (kWebPadSlots of them), read at every pump once the page has seen
// one; presenting as RGBA only the boxes where the picture changed (none when nothing did),
// looked for among the tiles the surface marks as written; frame waits that sleep to the
// deadline through asyncify (the page parks them while it is hidden); the fatal message on
// the page and standard error; the time of day, its time zone read once a minute.
// Lacks: ending a frame wait early when a message comes (the page has nothing the game
// must handle before its next frame); the close box and fullscreen, which are the page's
// own (web/page/).
//
// It compiles without emscripten too: the native tests build it against a fake page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/changed_rows.h"
#include "platform/clock.h"
#include "platform/key_latch.h"
#include "platform/platform.h"
#include "platform/web/web_host.h"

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
  void ShowFatalError(const std::string& message) override;
  bool KeyDown(Key key) override { return keys_.Query(key); }

 private:
  void PollGamepads();
  // Adds a box that changed to boxes_, or grows the last one where it just continues it.
  void AddBox(int x, int y, int width, int height);

  MediaDevice& media_;
  WindowEvents* events_ = nullptr;
  bool open_ = false;
  bool closed_ = false;
  uint32_t frame_ = 0;  // frame waits begun, numbered for the page as the headless runner does
  // The keyboard, the on-screen controls and each pad slot (its number) as holders.
  HeldKeys keys_;
  // What the page said of each pad slot at the last pump (web_host.h): none connected.
  using PadValues = std::array<int32_t, kWebPadValues * kWebPadSlots>;
  PadValues pads_{};
  // The picture on the canvas, each pixel as the canvas's bytes (red, green, blue, 255)
  // read as a little-endian word; what changed in it since the last present, as boxes of
  // x, y, width and height; the tiles written since the last present.
  std::vector<uint32_t> canvas_;
  int canvasWidth_ = 0, canvasHeight_ = 0;
  bool havePicture_ = false;
  std::vector<int32_t> boxes_;
  WrittenSincePresent written_;
  // The engine asks for the time of day every frame; the page's time zone is read once a
  // minute.
  TimeOfDayClock timeOfDay_;
};

}  // namespace marule
