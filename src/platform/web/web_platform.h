// The platform in a web page: the page's monotonic clock, its keyboard and gamepads,
// a canvas for the picture and Web Audio for the sound (through web_host.h). Frame waits
// sleep through asyncify, so the game's loops run in the page unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_latch.h"
#include "platform/platform.h"

namespace marule {

// How far a gamepad's left stick must lean before it counts as a cursor key, in the
// units of marule_host_poll_pads (full lean 32767): about 40%, as on the desktop.
inline constexpr int kWebStickDeadZone = 13000;
// Gamepad slots the page reports; the Gamepad API itself offers four.
inline constexpr size_t kWebPadSlots = 4;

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
  // `holder` (the keyboard or one gamepad) now holds `now`: keys it newly holds are
  // pressed, keys that nobody holds any more are released.
  void Hold(KeySet& holder, KeySet now);
  void PollGamepads();

  MediaDevice& media_;
  WindowEvents* events_ = nullptr;
  bool open_ = false;
  bool closed_ = false;
  uint32_t frame_ = 0;  // frame waits begun, numbered for the page as the headless runner does
  KeyLatch keys_;
  KeySet keyboardHeld_;
  std::array<KeySet, kWebPadSlots> padHeld_{};
  std::vector<uint8_t> rgba_;  // the picture as the canvas takes it
};

}  // namespace marule
