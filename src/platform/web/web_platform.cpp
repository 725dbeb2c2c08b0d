#include "platform/web/web_platform.h"

#include <algorithm>
#include <array>
#include <bit>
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
  if (closed_) {
    // The game runs anew in the same page, as a program started again: its frames are
    // numbered from 1 once more, and nothing pressed or held for the run before (the Esc
    // that ended it, a finger, a pad's button) reaches this one until it is pressed again.
    // The pads' last reading stays, so a button still held is not taken as a new press.
    closed_ = false;
    frame_ = 0;
    while (marule_host_next_input() >= 0) {
    }
    keys_.ForgetAll();
    havePicture_ = false;
  }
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
    const bool touch = event >= kWebTouchInput;
    const int32_t holder = touch ? HeldKeys::kScreenControls : HeldKeys::kKeyboard;
    const int code = touch ? event - kWebTouchInput : event;
    const int key = code >> 1;
    if (key >= kKeyCount) continue;
    // The on-screen controls are one player's and stand each for its own key; a key of
    // the keyboard also holds what it is in a match of two.
    KeySet keys;
    if (touch) {
      keys.set(static_cast<size_t>(key));
    } else {
      keys = KeyboardHolds(static_cast<Key>(key));
    }
    const KeySet held = keys_.HeldBy(holder);
    keys_.Hold(holder, (code & 1) != 0 ? held | keys : held & ~keys);
  }
  PollGamepads();
}

void WebPlatform::PollGamepads() {
  PadValues state{};
  marule_host_poll_pads(state.data(), kWebPadSlots);
  // Most pumps find what the last one found (no pad at all, most often): no holder changes.
  if (state == pads_) return;
  pads_ = state;
  int count = 0;
  for (int slot = 0; slot < kWebPadSlots; ++slot)
    count += state[static_cast<size_t>(kWebPadValues * slot)] != 0 ? 1 : 0;
  // The connected pads take their sides in the order of their slots.
  int index = 0;
  for (int slot = 0; slot < kWebPadSlots; ++slot) {
    const int32_t* values = &state[static_cast<size_t>(kWebPadValues * slot)];
    // A pad pulled out (not connected) lets go of whatever it held.
    const PadState pad{static_cast<uint32_t>(values[1]), values[2], values[3]};
    keys_.Hold(slot, values[0] ? PadKeys(pad, RoleOfPad(index++, count)) : KeySet{});
  }
}

void WebPlatform::WaitForMessagesUntil(uint32_t deadlineMs) {
  // The moment NowMs() reaches the deadline, on the page's clock.
  const double now = std::floor(marule_host_now());
  const int32_t ahead = MsAhead(deadlineMs, WrappedMs(now));
  if (ahead <= 0) return;
  marule_host_sleep_until(now + ahead);
}

namespace {

// 0x00RRGGBB as the canvas's bytes red, green, blue, 255, read as one little-endian word.
static_assert(std::endian::native == std::endian::little, "the canvas's bytes as words");
constexpr uint32_t CanvasWord(uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | 0xFF000000u;
}

}  // namespace

void WebPlatform::Present(const Surface& picture) {
  if (!open_) return;
  const int w = picture.width();
  const int h = picture.height();
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (w != canvasWidth_ || h != canvasHeight_) {
    canvas_.assign(pixels, 0);
    canvasWidth_ = w;
    canvasHeight_ = h;
    havePicture_ = false;
  }
  // Within the tiles written since the last present only some rows changed, often none:
  // only those go out, each tile row's as one box from the first changed pixel to the last.
  written_.Take(picture, !havePicture_);
  boxes_.clear();
  written_.Walk([&](const WrittenSincePresent::Band& band) {
    int left = band.right, right = band.left, top = -1, bottom = -1;
    for (int y = band.top; y < band.bottom; ++y) {
      const uint32_t* row = picture.Row(y);
      uint32_t* shown = &canvas_[static_cast<size_t>(y) * static_cast<size_t>(w)];
      int first = band.right, last = band.left - 1;
      for (int x = band.left; x < band.right; ++x) {
        const uint32_t word = CanvasWord(row[x]);
        if (havePicture_ && shown[x] == word) continue;
        shown[x] = word;
        first = std::min(first, x);
        last = x;
      }
      if (last < first) continue;
      left = std::min(left, first);
      right = std::max(right, last + 1);
      if (top < 0) top = y;
      bottom = y + 1;
    }
    if (top >= 0) AddBox(left, top, right - left, bottom - top);
  });
  havePicture_ = true;
  marule_host_present(reinterpret_cast<const uint8_t*>(canvas_.data()), w, h, boxes_.data(),
                      static_cast<int>(boxes_.size() / 4));
}

void WebPlatform::AddBox(int x, int y, int width, int height) {
  // A box right under one as wide goes out with it.
  const size_t n = boxes_.size();
  if (n >= 4 && boxes_[n - 4] == x && boxes_[n - 2] == width &&
      boxes_[n - 3] + boxes_[n - 1] == y) {
    boxes_[n - 1] += height;
    return;
  }
  boxes_.insert(boxes_.end(), {x, y, width, height});
}

void WebPlatform::ShowFatalError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  marule_host_fatal(message.c_str());
}

}  // namespace marule
