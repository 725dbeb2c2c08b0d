/*
 * Checks frame timing, the curtain, and the start and close of a session on a headless game. The
 * timing tests step GameWindow by hand, waiting out FramePeriod() and then calling
 * AdvanceCadence(), and read the times from cadence(). The curtain tests call OnLoad() before they
 * compare pixels. The last test leaves the session to Run() and then inspects the picture and the
 * sound log.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace marule {
namespace {

using test::Headless;

// Runs `frames` iterations of the game's cadence and returns the length of every wait
// after the first (the first one is measured from the clock's zero mark).
std::vector<uint32_t> Periods(Headless& h, int frames) {
  std::vector<uint32_t> periods;
  GameWindow& w = h.window;
  uint32_t previous = 0;
  for (int i = 0; i < frames; ++i) {
    w.WaitFrame(w.FramePeriod());
    // Unsigned subtraction keeps the length right when the clock wraps between two waits: 11 -
    // 4294967290 gives 17.
    if (i > 0) periods.push_back(w.cadence().LastFrameTime - previous);
    previous = w.cadence().LastFrameTime;
    w.AdvanceCadence();
  }
  return periods;
}

TEST(FramePacing, WaitsRunSeventeenSeventeenSixteen) {
  Headless h;
  // Seven waits give six periods, so the list starts at the pattern's second step. Three steps
  // last 17 + 17 + 16 = 50 ms, which makes 60 frames a second.
  const auto periods = Periods(h, 7);
  EXPECT_EQ(periods, (std::vector<uint32_t>{17, 16, 17, 17, 16, 17}));
}

TEST(FramePacing, ALateFrameIsNotCaughtUp) {
  HeadlessConfig config;
  config.lagMs[3] = 40;  // frame 3's logic and drawing take 40 ms
  Headless h(config);
  const auto periods = Periods(h, 6);
  // Frame 4's wait returns at once, 40 ms after frame 3's ended; frame 5 keeps its
  // full period instead of being shortened.
  EXPECT_EQ(periods, (std::vector<uint32_t>{17, 16, 40, 17, 16}));
}

TEST(FramePacing, TheClockWrapsWithoutStallingOrShortening) {
  // The first start is 6 ms short of the 32-bit wrap, the second 8 ms short of the sign bit.
  for (uint32_t start : {4294967290u, 2147483640u, 4294960000u}) {
    HeadlessConfig config;
    config.clockStartMs = start;
    Headless h(config);
    const auto periods = Periods(h, 7);
    EXPECT_EQ(periods, (std::vector<uint32_t>{17, 16, 17, 17, 16, 17})) << start;
  }
}

TEST(FramePacing, DrawnFramesFollowTheFrameRateSetting) {
  for (const int half : {0, 1}) {
    Headless h;
    GameWindow& w = h.window;
    h.match().Settings.HalfFrameRate = static_cast<FrameRate>(half);
    w.StampFpsMeter();
    int drawn = 0;
    for (int i = 0; i < 300; ++i) {  // five seconds
      w.WaitFrame(w.FramePeriod());
      if (w.AdvanceCadence()) {
        ++drawn;
        w.UpdateFpsMeter();
      }
    }
    EXPECT_EQ(drawn, half ? 150 : 300);
    EXPECT_NEAR(w.cadence().Fps.LastRate, half ? 30 : 60, 1) << int(half);
  }
}

TEST(Curtain, ImageShadesBothEdgesWithTintedOddColumns) {
  Headless h;
  h.window.OnLoad();
  const Surface& c = h.window.pics().PicCurtain;
  // Grey rises as 130 + x up to column 100 and falls as 610 - x from column 380. Odd columns there
  // shift by 5, bluish on the left and reddish on the right: x = 1 turns 131 into 126, 126, 136.
  struct Probe {
    int x;
    Rgb colour;
  } probes[] = {
      {0, RGB(130, 130, 130)},   {1, RGB(126, 126, 136)},   {2, RGB(132, 132, 132)},
      {99, RGB(224, 224, 234)},  {100, RGB(230, 230, 230)}, {240, RGB(230, 230, 230)},
      {380, RGB(230, 230, 230)}, {381, RGB(234, 224, 224)}, {479, RGB(136, 126, 126)},
  };
  for (const Probe& p : probes)
    for (int y : {0, 180, 359}) EXPECT_EQ(c.At(p.x, y), p.colour) << p.x << "," << y;
}

TEST(Curtain, StripsCoverFromBothSides) {
  Headless h;
  h.window.OnLoad();
  Surfaces& pics = h.match().Pics;
  struct Case {
    int width;
    int firstBare, lastBare;  // columns that keep the picture, or firstBare > lastBare
  } cases[] = {{0, 0, 479}, {5, 5, 474}, {240, 1, 0}, {245, 1, 0}};
  for (const Case& c : cases) {
    // A marker colour, repainted for each width so that strips from the case before cannot count
    // as cover.
    pics.PicBack.Clear(RGB(1, 2, 3));
    DrawCurtain(pics, c.width);
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool bare = x >= c.firstBare && x <= c.lastBare;
      EXPECT_EQ(pics.PicBack.At(x, 100) == RGB(1, 2, 3), bare) << c.width << " at " << x;
      if (!bare) {
        // The strips do not slide: each covered column shows the curtain's own column x.
        EXPECT_EQ(pics.PicBack.At(x, 100), pics.PicCurtain.At(x, 100));
      }
    }
  }
}

TEST(StartAndEnd, TheFirstPictureIsTheClosedCurtainAndAClosePutsAllAway) {
  HeadlessConfig config;
  config.closeAfterFrames = 3;
  Headless h(config);
  EXPECT_EQ(h.window.Run(), 0);
  EXPECT_GE(h.platform.presents(), 1u);
  for (int x : {0, 1, 200, 479}) {
    EXPECT_EQ(h.platform.shown().At(x, 10), h.window.pics().PicCurtain.At(x, 10));
  }
  EXPECT_TRUE(h.window.unloaded());
  EXPECT_FALSE(h.platform.presentedAfterClose());
  // Stops the test here if the log is empty, as back() needs an entry.
  ASSERT_FALSE(h.media.Entries().empty());
  EXPECT_EQ(h.media.Entries().back().command, "close BGM");
}

}  // namespace
}  // namespace marule
