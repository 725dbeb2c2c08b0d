#include "platform/web/web_platform.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "draw/surface.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/web/web_host.h"

namespace marule {

namespace {

// The page's clock, ms with a fraction, as the game's wrapping whole-millisecond clock.
uint32_t WrappedMs(double pageMs) {
  return static_cast<uint32_t>(static_cast<uint64_t>(std::floor(pageMs)));
}

}  // namespace

uint32_t WebPlatform::NowMs() {
  return WrappedMs(marule_host_now());
}

uint32_t WebPlatform::TimeOfDayMs() {
  return timeOfDay_.Now();
}

bool WebPlatform::OpenWindow(const char* caption, int width, int height, std::string*) {
  marule_host_open(caption, width, height);
  open_ = true;
  return true;
}

void WebPlatform::CloseWindow() {
  if (closed_) return;
  closed_ = true;
  open_ = false;
  if (events_) events_->OnCloseRequest();
  if (events_) events_->OnUnload();
  marule_host_close();
}

void WebPlatform::BeginFrameWait() {
  marule_host_frame_begins(++frame_);
}

void WebPlatform::PumpMessages() {
  for (int event = marule_host_next_input(); event >= 0; event = marule_host_next_input()) {
    if (event == kWebLetGo) {
      keys_.Hold(HeldKeys::kKeyboard, KeySet{});
      continue;
    }
    const int key = event >> 1;
    if (key >= kKeyCount) continue;
    KeySet now = keys_.HeldBy(HeldKeys::kKeyboard);
    now.set(static_cast<size_t>(key), (event & 1) != 0);
    keys_.Hold(HeldKeys::kKeyboard, now);
  }
  PollGamepads();
}

void WebPlatform::PollGamepads() {
  std::array<int32_t, kWebPadValues * kWebPadSlots> state{};
  marule_host_poll_pads(state.data(), kWebPadSlots);
  for (int slot = 0; slot < kWebPadSlots; ++slot) {
    const int32_t* values = &state[static_cast<size_t>(kWebPadValues * slot)];
    // A pad pulled out (not connected) lets go of whatever it held.
    const PadState pad{static_cast<uint32_t>(values[1]), values[2], values[3]};
    keys_.Hold(slot, values[0] ? PadKeys(pad) : KeySet{});
  }
}

void WebPlatform::WaitForMessagesUntil(uint32_t deadlineMs) {
  // The moment NowMs() reaches the deadline, on the page's clock.
  const double now = std::floor(marule_host_now());
  const int32_t ahead = MsAhead(deadlineMs, WrappedMs(now));
  if (ahead <= 0) return;
  marule_host_sleep_until(now + ahead);
}

void WebPlatform::Present(const Surface& picture) {
  if (!open_) return;
  const int w = picture.width();
  const int h = picture.height();
  rgba_.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  uint8_t* out = rgba_.data();
  // 0x00RRGGBB to the canvas's bytes, opaque.
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = picture.Row(y);
    for (int x = 0; x < w; ++x, out += 4) {
      const uint32_t p = row[x];
      out[0] = static_cast<uint8_t>(p >> 16);
      out[1] = static_cast<uint8_t>(p >> 8);
      out[2] = static_cast<uint8_t>(p);
      out[3] = 255;
    }
  }
  marule_host_present(rgba_.data(), w, h);
}

void WebPlatform::ShowFatalError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  marule_host_fatal(message.c_str());
}

}  // namespace marule
