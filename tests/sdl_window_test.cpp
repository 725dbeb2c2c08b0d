// The real platform's window in a private X server: how a presented picture fills a
// window of any size, and the fullscreen keys.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/null_media.h"
#include "platform/sdl/sdl_platform.h"
#include "test_support.h"
#include "x11_support.h"

namespace marule {
namespace {

constexpr int kWidth = 480, kHeight = 360;

// Every pixel its own colour, none of them black.
Rgb PatternAt(int x, int y) {
  return RGB(x & 255, y & 255, 0x80 | (x >> 8) | ((y >> 8) << 1));
}
Surface Pattern() {
  Surface s(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) s.Set(x, y, PatternAt(x, y));
  return s;
}

class SdlWindow : public ::testing::Test {
 protected:
  SdlWindow() : x_("1920x1200x24"), display_("DISPLAY", x_.name()) {}
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    platform_ = std::make_unique<SdlPlatform>(media_);
    std::string error;
    ASSERT_TRUE(platform_->OpenWindow("marule", kWidth, kHeight, &error)) << error;
    const auto window = test::WaitForWindow(x_.display(), "marule");
    ASSERT_TRUE(window);
    window_ = window->id;
    // Keys reach the window once it has the keyboard's focus.
    ASSERT_TRUE(PumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; }))
        << "the window never had the keyboard's focus";
  }
  void TearDown() override {
    platform_.reset();
    SDL_Quit();
  }
  // Pumps the window's messages until `done` holds, for at most test::kWaitMs.
  template <typename Done>
  bool PumpUntil(Done done) {
    return test::WaitUntil(
        [&] {
          platform_->PumpMessages();
          return done();
        },
        test::kWaitMs, 10);
  }
  // Pumps until the window has seen every key sent before: a key sent after them (Shift,
  // which the game does not play with) is seen down, then up.
  bool PumpPastEveryKeySent() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return test::HoldKeyUntil(x_.display(), "Shift_L",
                              [&] {
                                platform_->PumpMessages();
                                return keys[SDL_SCANCODE_LSHIFT] != 0;
                              }) &&
           PumpUntil([&] { return keys[SDL_SCANCODE_LSHIFT] == 0; });
  }

  test::XServer x_;
  test::ScopedEnv display_;  // the real-window tests hand our environment on to the game
  NullMediaDevice media_;
  std::unique_ptr<SdlPlatform> platform_;
  unsigned long window_ = 0;
};

// Mismatches between the shot (the visible part of a w x h window) and the picture
// (the pattern unless named) shown at the largest whole scale that fits, centred on black.
std::string CheckShot(const Surface& shot, int w, int h, const Surface* picture = nullptr) {
  static const Surface pattern = Pattern();
  return test::ScaledMismatches(shot, w, h, picture ? *picture : pattern);
}

TEST_F(SdlWindow, ThePictureFillsAnySizeAtAWholeScaleCentredOnBlack) {
  test::ResizeWindow(x_.display(), window_, kWidth, kHeight);  // to the screen's corner
  platform_->Present(Pattern());
  auto shows = [&](int w, int h) {
    return
        [&, w, h] { return CheckShot(test::CaptureVisible(x_.display(), window_), w, h).empty(); };
  };
  EXPECT_TRUE(PumpUntil(shows(kWidth, kHeight))) << "at start";
  struct Size {
    int w, h;
  };
  // Scale 2 with bars on every side, scale 3, one pixel short of 2, shapes far from the
  // picture's, smaller than the picture, and larger than the 1920 x 1200 screen.
  const Size sizes[] = {{1000, 800}, {1500, 1100}, {959, 719},  {1920, 400},
                        {500, 1200}, {480, 360},   {1, 1},      {300, 200},
                        {1, 1000},   {4000, 3000}, {9000, 300}, {1000, 800}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    test::ResizeWindow(x_.display(), window_, s.w, s.h);
    const auto size = test::Geometry(x_.display(), window_);
    ASSERT_EQ(size.width, s.w);
    ASSERT_EQ(size.height, s.h);
    // No new picture: the window shows the last one again at its new size.
    PumpUntil(shows(s.w, s.h));
    EXPECT_EQ(CheckShot(test::CaptureVisible(x_.display(), window_), s.w, s.h), "");
  }
  // Pictures presented at the new size land in the same place.
  Surface second(kWidth, kHeight);
  second.Clear(RGB(1, 2, 3));
  platform_->Present(second);
  PumpUntil(
      [&] { return test::CaptureVisible(x_.display(), window_).At(20, 400) == RGB(1, 2, 3); });
  const Surface shot = test::CaptureVisible(x_.display(), window_);
  EXPECT_EQ(shot.At(19, 400), RGB(0, 0, 0));
  EXPECT_EQ(shot.At(20, 400), RGB(1, 2, 3));
  EXPECT_EQ(shot.At(979, 400), RGB(1, 2, 3));
  EXPECT_EQ(shot.At(980, 400), RGB(0, 0, 0));
}

// Pictures that differ from the one before in a single pixel, a few rows, nothing at all
// or everywhere, or one shown again after another: each is shown exactly at scale 2
// between bars, and cut in a window smaller than the picture, also right after the
// window's size changed (at scale 1 as on every backend: platform_contract_test.cpp).
TEST_F(SdlWindow, EveryPictureIsShownExactlyWhateverPartOfItChanged) {
  struct Box {
    int x1, y1, x2, y2;
  };
  struct Change {
    const char* what;
    std::vector<Box> boxes;  // each gets a new colour
  };
  const Change changes[] = {
      {"the top-left pixel", {{0, 0, 0, 0}}},
      {"the bottom-right pixel", {{479, 359, 479, 359}}},
      {"nothing", {}},
      {"a band of rows", {{0, 100, 479, 140}}},
      {"two rows far apart", {{10, 5, 20, 5}, {400, 350, 410, 350}}},
      {"the last column", {{479, 0, 479, 359}}},
      {"everything", {{0, 0, 479, 359}}},
      {"the first and the last row", {{0, 0, 479, 0}, {0, 359, 479, 359}}},
  };
  const std::pair<int, int> sizes[] = {{1000, 800}, {300, 200}};
  Surface picture = Pattern();
  int colour = 0;
  for (auto [w, h] : sizes) {
    test::ResizeWindow(x_.display(), window_, w, h);
    for (const Change& c : changes) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", " + c.what);
      for (const Box& b : c.boxes) {
        colour = (colour + 37) % 200;
        FillBox(picture, b.x1, b.y1, b.x2, b.y2, RGB(colour, 255 - colour, 7));
      }
      platform_->Present(picture);
      PumpUntil([&] {
        return CheckShot(test::CaptureVisible(x_.display(), window_), w, h, &picture).empty();
      });
      EXPECT_EQ(CheckShot(test::CaptureVisible(x_.display(), window_), w, h, &picture), "");
    }
    // Another picture in between, then this one again, unchanged since it was shown last.
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", back from another");
    Surface other = picture;
    FillBox(other, 0, 200, 479, 359, RGB(3, 2, 1));
    platform_->Present(other);
    platform_->Present(picture);
    PumpUntil([&] {
      return CheckShot(test::CaptureVisible(x_.display(), window_), w, h, &picture).empty();
    });
    EXPECT_EQ(CheckShot(test::CaptureVisible(x_.display(), window_), w, h, &picture), "");
  }
}

TEST_F(SdlWindow, F11AndAltEnterToggleFullscreenAndTheGameSeesNoKey) {
  auto noKeys = [&] {
    std::string down;
    for (Key k : {Key::Left, Key::Up, Key::Right, Key::Down, Key::Z, Key::Space, Key::Esc})
      if (platform_->KeyDown(k)) down += std::to_string(static_cast<int>(k)) + " ";
    return down;
  };
  ASSERT_FALSE(platform_->IsFullscreen());
  struct Chord {
    std::vector<std::string> keys;
    bool toggles;
  };
  const Chord chords[] = {
      {{"F11"}, true},
      {{"F11"}, true},
      {{"Alt_L", "Return"}, true},
      {{"Alt_L", "Return"}, true},
      {{"Alt_R", "KP_Enter"}, true},
      {{"Alt_R", "KP_Enter"}, true},
      {{"Return"}, false},
      {{"Alt_L"}, false},
  };
  bool fullscreen = false;
  for (const Chord& c : chords) {
    std::string name;
    for (const auto& k : c.keys) name += k + " ";
    SCOPED_TRACE(name);
    test::TypeChord(x_.display(), c.keys);
    if (c.toggles) {
      fullscreen = !fullscreen;
      PumpUntil([&] { return platform_->IsFullscreen() == fullscreen; });
    }
    ASSERT_TRUE(PumpPastEveryKeySent()) << "the window saw no key after the chord";
    EXPECT_EQ(platform_->IsFullscreen(), fullscreen);
    EXPECT_EQ(noKeys(), "");
  }
  // The game's own keys still arrive.
  test::TypeKey(x_.display(), "z");
  EXPECT_TRUE(PumpUntil([&] { return platform_->KeyDown(Key::Z); }));
}

}  // namespace
}  // namespace marule
