// The browser's backend, compiled natively against a fake page: the functions of
// web_host.h (web/library.js in a browser) are defined here, so the backend's keys,
// gamepads, clock, frame waits and presenting are checked without a browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "platform/gamepad.h"
#include "platform/null_media.h"
#include "platform/web/web_host.h"
#include "platform/web/web_media.h"
#include "platform/web/web_platform.h"

namespace marule {
namespace {

// The page as the backend sees it: what the backend reads is set by the test, what it
// asks of the page is written down.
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

  void SetPad(int slot, bool connected, uint32_t buttons, int32_t x, int32_t y) {
    int32_t* values = &pads[static_cast<size_t>(slot * kWebPadValues)];
    values[0] = connected ? 1 : 0;
    values[1] = static_cast<int32_t>(buttons);
    values[2] = x;
    values[3] = y;
  }
};

// The page of the test running now; the host functions below have no other way to it.
FakePage* page = nullptr;

}  // namespace
}  // namespace marule

extern "C" {

using marule::page;

void marule_host_open(const char* caption, int width, int height) {
  page->caption = caption;
  page->width = width;
  page->height = height;
}
double marule_host_now() {
  return page->now;
}
// As the page does: only the boxes are put on the canvas.
void marule_host_present(const uint8_t* rgba, int width, int height, const int32_t* boxes,
                         int count) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  page->shown.resize(rowBytes * static_cast<size_t>(height));
  page->boxes.clear();
  for (int i = 0; i < count; ++i) {
    const int32_t* b = &boxes[4 * i];
    page->boxes.push_back({b[0], b[1], b[2], b[3]});
    for (int y = b[1]; y < b[1] + b[3]; ++y) {
      const size_t at = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(b[0]) * 4;
      std::copy_n(rgba + at, static_cast<size_t>(b[2]) * 4,
                  page->shown.begin() + static_cast<ptrdiff_t>(at));
    }
  }
  ++page->presents;
}
int marule_host_next_input() {
  if (page->inputs.empty()) return -1;
  const int event = page->inputs.front();
  page->inputs.pop_front();
  return event;
}
void marule_host_poll_pads(int32_t* state, int slots) {
  std::copy_n(page->pads.begin(), slots * marule::kWebPadValues, state);
}
// As the page does: back once its clock has reached the deadline.
void marule_host_sleep_until(double deadline) {
  page->sleeps.push_back(deadline);
  page->now = std::max(page->now, deadline);
}
void marule_host_frame_begins(uint32_t frame) {
  page->framesBegun.push_back(frame);
}
void marule_host_close() {
  ++page->closes;
}
void marule_host_fatal(const char*) {}
void marule_host_audio_open(int channel, const char* url, int tune) {
  page->audio.push_back("open " + std::to_string(channel) + " " + url + (tune ? " tune" : ""));
}
void marule_host_audio_play(int channel) {
  page->audio.push_back("play " + std::to_string(channel));
}
void marule_host_audio_stop(int channel) {
  page->audio.push_back("stop " + std::to_string(channel));
}
void marule_host_audio_close(int channel) {
  page->audio.push_back("close " + std::to_string(channel));
}
}

namespace marule {
namespace {

int PressOf(Key k) {
  return (static_cast<int>(k) << 1) | 1;
}
int ReleaseOf(Key k) {
  return static_cast<int>(k) << 1;
}
uint32_t Bit(PadButton b) {
  return 1u << static_cast<unsigned>(b);
}

class WebBackend : public testing::Test {
 protected:
  WebBackend() { page = &page_; }
  ~WebBackend() override { page = nullptr; }

  // The page's events so far, then a pump.
  void Pump(std::initializer_list<int> events = {}) {
    page_.inputs.insert(page_.inputs.end(), events);
    platform.PumpMessages();
  }
  // The keys that read as down, one query each.
  std::string Down() {
    std::string names;
    for (size_t k = 0; k < kKeyNames.size(); ++k) {
      if (!platform.KeyDown(static_cast<Key>(k))) continue;
      if (!names.empty()) names += ' ';
      names += kKeyNames[k];
    }
    return names;
  }

  FakePage page_;
  NullMediaDevice media;
  WebPlatform platform{media};
};

TEST_F(WebBackend, EachKeyEventReachesItsKey) {
  for (size_t k = 0; k < kKeyNames.size(); ++k) {
    const Key key = static_cast<Key>(k);
    // The cursor keys are red's too, for a match of two.
    std::string want(kKeyNames[k]);
    if (key <= Key::Down) want += " Red" + want;
    Pump({PressOf(key)});
    EXPECT_EQ(Down(), want);
    EXPECT_EQ(Down(), want) << "a held key stays down";
    Pump({ReleaseOf(key)});
    EXPECT_EQ(Down(), "") << kKeyNames[k] << " released";
  }
  // Numbers that name no key of the game are passed over.
  Pump({(kKeyCount << 1) | 1, 2 * 99 + 1, kWebLetGo + 1, PressOf(Key::Z)});
  EXPECT_EQ(Down(), "Z");
}

TEST_F(WebBackend, ATapBetweenTwoPumpsCountsOnce) {
  Pump({PressOf(Key::Space), ReleaseOf(Key::Space)});
  EXPECT_EQ(Down(), "Space");
  EXPECT_EQ(Down(), "");
}

TEST_F(WebBackend, AKeyStaysDownUntilEveryHolderLetsGo) {
  // The keyboard, pad 0 and pad 2 all hold Z; the keyboard holds Left too. Pad 1, idle,
  // is red's, so pad 2 plays as the keyboard does, and pad 0 as blue too.
  page_.SetPad(0, true, Bit(PadButton::South), 0, 0);
  page_.SetPad(1, true, 0, 0, 0);
  page_.SetPad(2, true, Bit(PadButton::South), 0, 0);
  Pump({PressOf(Key::Z), PressOf(Key::Left)});
  EXPECT_EQ(Down(), "Left Z BlueAction RedLeft");
  // The page lost the keyboard: what only the keyboard held goes.
  Pump({kWebLetGo});
  EXPECT_EQ(Down(), "Z BlueAction");
  page_.SetPad(0, true, 0, 0, 0);
  Pump();
  EXPECT_EQ(Down(), "Z") << "pad 2 still holds it";
  // Pulled out with the button still down: a pad gone lets go of what it held.
  page_.SetPad(2, false, Bit(PadButton::South), 0, 0);
  Pump();
  EXPECT_EQ(Down(), "");
}

TEST_F(WebBackend, TheOnScreenControlsHoldKeysOfTheirOwn) {
  const auto touch = [](int event) { return kWebTouchInput + event; };
  // A finger on Z and the keyboard's Z together: either letting go leaves Z down.
  Pump({touch(PressOf(Key::Z)), PressOf(Key::Z)});
  EXPECT_EQ(Down(), "Z");
  Pump({ReleaseOf(Key::Z)});
  EXPECT_EQ(Down(), "Z") << "the finger still holds it";
  Pump({PressOf(Key::Z), touch(ReleaseOf(Key::Z))});
  EXPECT_EQ(Down(), "Z") << "the keyboard still holds it";
  // The page losing the keyboard leaves the fingers' keys down.
  Pump({touch(PressOf(Key::Left)), kWebLetGo});
  EXPECT_EQ(Down(), "Left");
  Pump({touch(ReleaseOf(Key::Left))});
  EXPECT_EQ(Down(), "");
  // Every key through the controls, and numbers past the last key passed over.
  for (size_t k = 0; k < kKeyNames.size(); ++k) {
    Pump({touch(PressOf(static_cast<Key>(k)))});
    EXPECT_EQ(Down(), kKeyNames[k]);
    Pump({touch(ReleaseOf(static_cast<Key>(k)))});
    EXPECT_EQ(Down(), "");
  }
  Pump({touch((kKeyCount << 1) | 1), touch(2 * 50 + 1)});
  EXPECT_EQ(Down(), "");
}

// A match of two: the connected pads take their sides in the order of their slots, the
// first blue, the second red, and a pad alone is red's; the sides change as pads come and
// go.
TEST_F(WebBackend, PadsTakeTheirSidesInTheOrderOfTheirSlots) {
  page_.SetPad(1, true, Bit(PadButton::South) | Bit(PadButton::DpadUp), 0, 0);
  Pump();
  EXPECT_EQ(Down(), "Up Z RedUp RedAction") << "alone: the game for one's keys and red's";
  page_.SetPad(3, true, Bit(PadButton::East) | Bit(PadButton::DpadLeft), 0, 0);
  Pump();
  EXPECT_EQ(Down(), "Up Z BlueUp BlueAction RedLeft RedAction")
      << "slot 1 the first: blue; slot 3 the second: red only";
  page_.SetPad(1, false, 0, 0, 0);
  Pump();
  EXPECT_EQ(Down(), "Left Space RedLeft RedAction") << "slot 3 alone now";
}

TEST_F(WebBackend, PadsActAsTheirKeysInEverySlot) {
  constexpr int32_t kFull = kStickFullLean, kDead = kStickDeadZone;
  struct Case {
    bool connected;
    uint32_t buttons;
    int32_t x, y;
    const char* keys;
  };
  // A pad alone: the keys of a game for one, and red's for a match of two.
  const Case cases[] = {
      {true, Bit(PadButton::DpadLeft), 0, 0, "Left RedLeft"},
      {true, Bit(PadButton::DpadUp), 0, 0, "Up RedUp"},
      {true, Bit(PadButton::DpadRight), 0, 0, "Right RedRight"},
      {true, Bit(PadButton::DpadDown), 0, 0, "Down RedDown"},
      {true, Bit(PadButton::South), 0, 0, "Z RedAction"},
      {true, Bit(PadButton::East), 0, 0, "Space RedAction"},
      {true, Bit(PadButton::Start), 0, 0, "Esc"},
      {true, Bit(PadButton::Back), 0, 0, "Esc"},
      // West, north, the shoulders, the triggers, the stick buttons, the home button.
      {true, 0x10CFCu, 0, 0, ""},
      {true, 0, -kDead, kDead, ""},
      {true, 0, -kDead - 1, 0, "Left RedLeft"},
      {true, 0, 0, -kDead - 1, "Up RedUp"},
      {true, 0, kDead + 1, 0, "Right RedRight"},
      {true, 0, 0, kDead + 1, "Down RedDown"},
      // A diagonal holds two keys, as two cursor keys held together would.
      {true, 0, -kFull, kFull, "Left Down RedLeft RedDown"},
      {false, Bit(PadButton::South), -kFull, 0, ""},
  };
  for (int slot = 0; slot < kWebPadSlots; ++slot) {
    for (const Case& c : cases) {
      SCOPED_TRACE("slot " + std::to_string(slot) + ", buttons " + std::to_string(c.buttons) +
                   ", stick " + std::to_string(c.x) + " " + std::to_string(c.y));
      page_.SetPad(slot, c.connected, c.buttons, c.x, c.y);
      Pump();
      EXPECT_EQ(Down(), c.keys);
      page_.SetPad(slot, true, 0, 0, 0);
      Pump();
      EXPECT_EQ(Down(), "") << "let go";
    }
    page_.SetPad(slot, false, 0, 0, 0);  // so that the next slot's pad is alone
  }
}

TEST_F(WebBackend, FrameWaitsSleepToTheDeadlineOnThePagesClock) {
  constexpr double k2To32 = 4294967296.0;
  struct Case {
    double pageNow;
    uint32_t deadline;
    double sleepsUntil;  // 0: no sleep
  };
  const Case cases[] = {
      {1000.25, 1016, 1016},  // from the whole millisecond the game's clock reads
      {1000.25, 1000, 0},     // due now
      {1000.25, 999, 0},      // passed
      // The game's clock wraps at 2^32 ms; the page's does not.
      {k2To32 - 6 + 0.5, 6, k2To32 + 6},
      {k2To32 + 100.75, 110, k2To32 + 110},
      // Deadlines are at most 2^31 - 1 ms ahead: one more reads as passed.
      {1000, 1000 + 0x7FFFFFFFu, 1000.0 + 0x7FFFFFFF},
      {1000, 1000 + 0x80000000u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageNow) + " to " + std::to_string(c.deadline));
    page_.now = c.pageNow;
    page_.sleeps.clear();
    platform.WaitForMessagesUntil(c.deadline);
    if (c.sleepsUntil == 0) {
      EXPECT_TRUE(page_.sleeps.empty());
      continue;
    }
    ASSERT_EQ(page_.sleeps.size(), 1u);
    EXPECT_EQ(page_.sleeps[0], c.sleepsUntil);
    // Woken, the game's clock reads the deadline: its frame wait is over.
    EXPECT_EQ(platform.NowMs(), c.deadline);
  }
}

class EventLog final : public WindowEvents {
 public:
  void OnCloseRequest() override { seen += "close request;"; }
  void OnUnload() override { seen += "unload;"; }
  std::string seen;
};

TEST_F(WebBackend, PresentsOpaqueRgbaOnlyWhileTheWindowIsOpen) {
  Surface picture(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.Set(x, y, RGB(10 * x + 1, 100 + y, 200 + x + y));
  platform.Present(picture);
  EXPECT_EQ(page_.presents, 0) << "before the window opens";

  std::string error;
  ASSERT_TRUE(platform.OpenWindow("marule", 3, 2, &error));
  EXPECT_EQ(page_.caption, "marule");
  EXPECT_EQ(page_.width, 3);
  EXPECT_EQ(page_.height, 2);
  platform.Present(picture);
  const std::vector<uint8_t> want = {1, 100, 200, 255, 11, 100, 201, 255, 21, 100, 202, 255,
                                     1, 101, 201, 255, 11, 101, 202, 255, 21, 101, 203, 255};
  EXPECT_EQ(page_.shown, want);

  EventLog events;
  platform.SetEventHandler(&events);
  platform.CloseWindow();
  platform.CloseWindow();
  EXPECT_EQ(events.seen, "close request;unload;") << "raised once, in order";
  EXPECT_EQ(page_.closes, 1);
  platform.Present(picture);
  EXPECT_EQ(page_.presents, 1) << "nothing drawn after the close";
}

// The canvas's bytes for a picture: what the page shows once it is presented.
std::vector<uint8_t> CanvasOf(const Surface& picture) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb c = picture.At(x, y);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    }
  return rgba;
}

using Box = std::array<int32_t, 4>;  // x, y, width, height

TEST_F(WebBackend, OnlyThePixelsThatChangedGoOutInBoxesAndTheCanvasIsThePicture) {
  // Four rows of four tiles (16 x 8 px each).
  Surface picture(64, 32);
  FillBox(picture, 0, 0, 63, 31, RGB(10, 20, 30));
  std::string error;
  ASSERT_TRUE(platform.OpenWindow("marule", 64, 32, &error));
  platform.Present(picture);
  EXPECT_EQ(page_.boxes, (std::vector<Box>{{0, 0, 64, 32}})) << "the first picture, whole";
  struct Case {
    const char* what;
    void (*draw)(Surface&);
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {"nothing drawn", [](Surface&) {}, {}},
      {"all drawn over in the same colour",
       [](Surface& s) { FillBox(s, 0, 0, 63, 31, RGB(10, 20, 30)); },
       {}},
      {"one pixel", [](Surface& s) { s.Set(20, 9, RGB(1, 2, 3)); }, {{20, 9, 1, 1}}},
      {"two pixels of a tile row, apart",
       [](Surface& s) {
         s.Set(3, 17, RGB(4, 5, 6));
         s.Set(40, 22, RGB(4, 5, 6));
       },
       {{3, 17, 38, 6}}},
      {"a box across three tile rows",
       [](Surface& s) { FillBox(s, 5, 4, 12, 19, RGB(7, 8, 9)); },
       {{5, 4, 8, 16}}},
      {"a wider box under a narrow one",
       [](Surface& s) {
         FillBox(s, 40, 6, 41, 7, RGB(9, 9, 9));
         FillBox(s, 34, 8, 50, 8, RGB(9, 9, 9));
       },
       {{40, 6, 2, 2}, {34, 8, 17, 1}}},
      {"two corners",
       [](Surface& s) {
         s.Set(0, 0, RGB(255, 0, 0));
         s.Set(63, 31, RGB(255, 0, 0));
       },
       {{0, 0, 1, 1}, {63, 31, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int presents = page_.presents;
    c.draw(picture);
    platform.Present(picture);
    EXPECT_EQ(page_.presents, presents + 1) << "the page learns of every present";
    EXPECT_EQ(page_.boxes, c.boxes);
    EXPECT_EQ(page_.shown, CanvasOf(picture));
  }

  // Another surface is compared whole, whatever its marks say (here: nothing written).
  Surface other(picture);
  FillBox(other, 30, 10, 33, 12, RGB(200, 0, 0));
  Damage elsewhere;
  other.TakeDamage(elsewhere);
  platform.Present(other);
  EXPECT_EQ(page_.boxes, (std::vector<Box>{{30, 10, 4, 3}}));
  EXPECT_EQ(page_.shown, CanvasOf(other));
  platform.Present(picture);
  EXPECT_EQ(page_.boxes, (std::vector<Box>{{30, 10, 4, 3}})) << "and the first one again";
  EXPECT_EQ(page_.shown, CanvasOf(picture));

  // A picture of another size goes out whole.
  Surface small(16, 8);
  FillBox(small, 0, 0, 15, 7, RGB(10, 20, 30));
  small.TakeDamage(elsewhere);
  platform.Present(small);
  EXPECT_EQ(page_.boxes, (std::vector<Box>{{0, 0, 16, 8}}));
  EXPECT_EQ(page_.shown, CanvasOf(small));
}

TEST_F(WebBackend, TheTunePlaysFromItsRenderingAndEveryChannelClosesAtTheEnd) {
  {
    WebMediaDevice device;
    device.Open({0, "BGM"}, "snd/bgm.mid");
    device.Open({1, "SetO"}, "snd/seto.wav");
    device.Play({1, "SetO"});
    device.Play({kMediaChannels, "none"});
    device.Stop({-1, "none"});
    const std::vector<std::string> want = {"open 0 snd/bgm.ogg tune", "open 1 snd/seto.wav",
                                           "play 1"};
    EXPECT_EQ(page_.audio, want) << "a channel out of range does nothing";
    page_.audio.clear();
  }
  ASSERT_EQ(page_.audio.size(), static_cast<size_t>(kMediaChannels));
  for (int i = 0; i < kMediaChannels; ++i)
    EXPECT_EQ(page_.audio[static_cast<size_t>(i)], "close " + std::to_string(i));
}

}  // namespace
}  // namespace marule
