// The page as the web backend sees it, for the native tests: web_host.h's functions (web/
// library.js in a browser) are defined in fake_web_page.cpp, and act on the FakePage that
// lives now. What the backend reads from the page is set by the test, what it asks of the
// page is written down.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/web/web_host.h"

namespace marule::test {

struct FakePage {
  double now = 0;  // the page's monotonic clock, ms
  std::deque<int> inputs;
  std::array<int32_t, kWebPadValues * kWebPadSlots> pads{};
  std::vector<double> sleeps;         // each sleep's deadline
  std::vector<uint32_t> framesBegun;  // each frame wait's number, as the page is told it
  std::string caption;
  int width = 0, height = 0;
  std::vector<uint8_t> shown;  // the canvas, RGBA, as the boxes put on it have left it
  std::vector<std::array<int32_t, 4>> boxes;  // the last present's: x, y, width, height
  int presents = 0;
  int closes = 0;
  std::vector<std::string> audio;  // "open 0 snd/bgm.ogg tune", "play 0", ...

  // While it lives, the page functions act on it (one page at a time).
  FakePage();
  ~FakePage();
  FakePage(const FakePage&) = delete;
  FakePage& operator=(const FakePage&) = delete;

  void SetPad(int slot, bool connected, uint32_t buttons, int32_t x, int32_t y) {
    int32_t* values = &pads[static_cast<size_t>(slot * kWebPadValues)];
    values[0] = connected ? 1 : 0;
    values[1] = static_cast<int32_t>(buttons);
    values[2] = x;
    values[3] = y;
  }
};

}  // namespace marule::test
