#include "platform/web/web_platform.h"

#include <cmath>
#include <cstdio>

#include "draw/surface.h"
#include "platform/clock.h"
#include "platform/web/web_host.h"

namespace marule {

namespace {

// The standard gamepad layout's buttons (w3.org/TR/gamepad, "standard" mapping).
enum StandardButton {
  kSouth = 0,
  kEast = 1,
  kBack = 8,
  kStart = 9,
  kDpadUp = 12,
  kDpadDown = 13,
  kDpadLeft = 14,
  kDpadRight = 15,
};

// What a gamepad does, as on the desktop: each entry holds its key while it is active.
struct PadBinding {
  enum Kind { kButton, kStickXBelow, kStickXAbove, kStickYBelow, kStickYAbove } kind;
  int button;
  Key key;
};
constexpr PadBinding kPadBindings[] = {
    {PadBinding::kButton, kDpadLeft, Key::Left},
    {PadBinding::kButton, kDpadUp, Key::Up},
    {PadBinding::kButton, kDpadRight, Key::Right},
    {PadBinding::kButton, kDpadDown, Key::Down},
    {PadBinding::kStickXBelow, 0, Key::Left},
    {PadBinding::kStickYBelow, 0, Key::Up},
    {PadBinding::kStickXAbove, 0, Key::Right},
    {PadBinding::kStickYAbove, 0, Key::Down},
    // South and east, as the keyboard's two action keys.
    {PadBinding::kButton, kSouth, Key::Z},
    {PadBinding::kButton, kEast, Key::Space},
    {PadBinding::kButton, kStart, Key::Esc},
    {PadBinding::kButton, kBack, Key::Esc},
};

}  // namespace

uint32_t WebPlatform::NowMs() {
  // Whole milliseconds, wrapping at 2^32 as the game's clock does.
  return static_cast<uint32_t>(static_cast<uint64_t>(std::floor(marule_host_now())));
}

uint32_t WebPlatform::TimeOfDayMs() {
  return TimeOfDayMsNow();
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

void WebPlatform::Hold(KeySet& holder, KeySet now) {
  const KeySet before = holder;
  holder = now;
  KeySet heldByAny = keyboardHeld_;
  for (const KeySet& pad : padHeld_) heldByAny |= pad;
  keys_.Change(before, now, heldByAny);
}

void WebPlatform::BeginFrameWait() {
  marule_host_frame_begins(++frame_);
}

void WebPlatform::PumpMessages() {
  for (int event = marule_host_next_input(); event >= 0; event = marule_host_next_input()) {
    if (event == kWebLetGo) {
      Hold(keyboardHeld_, KeySet{});
      continue;
    }
    const int key = event >> 1;
    if (key >= kKeyCount) continue;
    KeySet now = keyboardHeld_;
    now.set(static_cast<size_t>(key), (event & 1) != 0);
    Hold(keyboardHeld_, now);
  }
  PollGamepads();
}

void WebPlatform::PollGamepads() {
  std::array<int32_t, 4 * kWebPadSlots> state{};
  marule_host_poll_pads(state.data(), kWebPadSlots);
  for (size_t slot = 0; slot < kWebPadSlots; ++slot) {
    const int32_t* pad = &state[4 * slot];
    KeySet now;
    // A pad pulled out (not connected) lets go of whatever it held.
    if (pad[0]) {
      const uint32_t buttons = static_cast<uint32_t>(pad[1]);
      const int32_t x = pad[2];
      const int32_t y = pad[3];
      for (const PadBinding& b : kPadBindings) {
        bool active = false;
        switch (b.kind) {
          case PadBinding::kButton:
            active = (buttons >> b.button) & 1u;
            break;
          case PadBinding::kStickXBelow:
            active = x < -kWebStickDeadZone;
            break;
          case PadBinding::kStickXAbove:
            active = x > kWebStickDeadZone;
            break;
          case PadBinding::kStickYBelow:
            active = y < -kWebStickDeadZone;
            break;
          case PadBinding::kStickYAbove:
            active = y > kWebStickDeadZone;
            break;
        }
        if (active) now.set(static_cast<size_t>(b.key));
      }
    }
    Hold(padHeld_[slot], now);
  }
}

void WebPlatform::WaitForMessagesUntil(uint32_t deadlineMs) {
  // The moment NowMs() reaches the deadline, on the page's clock: the deadline lies at
  // most 2^31 ms ahead of the whole millisecond now.
  const double now = std::floor(marule_host_now());
  const int32_t ahead =
      static_cast<int32_t>(deadlineMs - static_cast<uint32_t>(static_cast<uint64_t>(now)));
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
