// The browser's backend, compiled natively against a fake page (fake_web_page.h): what
// only it does, beside what every backend does (platform_contract_test.cpp): the page's
// key numbers and on-screen controls, its pad slots, its clock, the boxes it is sent, its
// sound channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "fake_web_page.h"
#include "platform/gamepad.h"
#include "platform/null_media.h"
#include "platform/web/web_host.h"
#include "platform/web/web_media.h"
#include "platform/web/web_platform.h"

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

  test::FakePage page_;
  NullMediaDevice media;
  WebPlatform platform{media};
};

// The page sends the game's key numbers; numbers that name no key are passed over (the
// keys themselves, as every backend takes them: platform_contract_test.cpp).
TEST_F(WebBackend, NumbersThatNameNoKeyArePassedOver) {
  Pump({(kKeyCount << 1) | 1, 2 * 99 + 1, kWebLetGo + 1, PressOf(Key::Z)});
  EXPECT_EQ(Down(), "Z");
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

// Every slot of the page's pads is read (what each button and lean holds, as on every
// backend with pads: platform_contract_test.cpp).
TEST_F(WebBackend, PadsActAsTheirKeysInEverySlot) {
  struct Case {
    bool connected;
    uint32_t buttons;
    int32_t x, y;
    const char* keys;
  };
  // A pad alone: the keys of a game for one, and red's for a match of two.
  const Case cases[] = {
      {true, Bit(PadButton::South), 0, 0, "Z RedAction"},
      {true, 0, -kStickFullLean, 0, "Left RedLeft"},
      {false, Bit(PadButton::South), -kStickFullLean, 0, ""},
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

TEST_F(WebBackend, PresentsOpaqueRgbaOnceTheWindowIsOpen) {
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

  platform.CloseWindow();
  EXPECT_EQ(page_.closes, 1) << "the page says the game has ended";
}

// The page runs the game anew after it ends: the window opened again starts from frame 1,
// and nothing the last run was given, held or pressed (the Esc that ended it, a finger, a
// pad's button, a key queued meanwhile) reaches the new one until it is pressed again.
TEST_F(WebBackend, AWindowOpenedAfterTheEndStartsAfresh) {
  const auto touch = [](int event) { return kWebTouchInput + event; };
  std::string error;
  ASSERT_TRUE(platform.OpenWindow("marule", 3, 2, &error));
  for (int i = 0; i < 3; ++i) platform.BeginFrameWait();
  page_.SetPad(0, true, Bit(PadButton::South), 0, 0);
  Pump({PressOf(Key::Esc), touch(PressOf(Key::Up))});
  ASSERT_EQ(Down(), "Up Z Esc RedAction");
  Pump({PressOf(Key::Down)});
  platform.CloseWindow();
  page_.inputs.push_back(PressOf(Key::Left));  // pressed between the two runs

  ASSERT_TRUE(platform.OpenWindow("marule", 3, 2, &error));
  EXPECT_EQ(page_.closes, 1);
  platform.BeginFrameWait();
  EXPECT_EQ(page_.framesBegun.back(), 1u) << "numbered from 1 again";
  Pump();
  EXPECT_EQ(Down(), "") << "nothing of the run before";
  Pump({ReleaseOf(Key::Esc), touch(ReleaseOf(Key::Up))});
  EXPECT_EQ(Down(), "");
  Pump({PressOf(Key::Esc), touch(PressOf(Key::Z))});
  EXPECT_EQ(Down(), "Z Esc") << "pressed anew";
  page_.SetPad(0, true, 0, 0, 0);
  Pump();
  page_.SetPad(0, true, Bit(PadButton::South), 0, 0);
  Pump({ReleaseOf(Key::Esc), touch(ReleaseOf(Key::Z))});
  EXPECT_EQ(Down(), "Z RedAction") << "the pad's button pressed anew";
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
