// Long play on the virtual clock: many whole games against the computer, a match of more
// than nine minutes, and a clock that wraps past 2^32 in the middle of a match.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "support/process_memory.h"
#include "support/scripted_player.h"
#include "test_support.h"

namespace marule {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(MARULE_SANITIZED)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

TEST(LongPlay, WholeGamesAgainstTheComputerEndWithResultsOnAFlatStack) {
  constexpr int kGames = 6;  // the bench plays a thousand
  HeadlessConfig config;
  config.closeAfterFrames = 2000000;  // a safety net; the games end the run long before
  test::Headless h(config);
  ScriptedPlayer player(h.window);
  int results[4] = {}, levels[3] = {}, games = 0;
  uintptr_t lowest = UINTPTR_MAX, highest = 0;
  long residentAfterFirst = 0;
  LoopKind last = LoopKind::Title;
  h.platform.onFrameEnd = [&](uint32_t frame) {
    const GameWindow& w = h.window;
    if (w.loop() == LoopKind::MatchClosing && last == LoopKind::Match) {
      ++results[static_cast<size_t>(w.state().MatchResult)];
      ++levels[w.state().MatchChoice[1]];
      if (++games == 1) residentAfterFirst = ResidentKb();
      if (games == kGames) h.platform.Schedule({frame + 1, Key::Esc, KeyEventKind::Close});
    }
    if (w.loop() == LoopKind::Match) {
      int marker = 0;  // how deep the match's frame sits on the stack
      lowest = std::min(lowest, reinterpret_cast<uintptr_t>(&marker));
      highest = std::max(highest, reinterpret_cast<uintptr_t>(&marker));
    }
    last = w.loop();
    player.OnFrameEnd(h.platform, frame);
  };
  EXPECT_EQ(h.window.Run(), 0);
  h.platform.Finish();

  EXPECT_EQ(games, kGames);
  // Every game ran to a result; the user won some, the computer some, at every level.
  EXPECT_EQ(results[0], 0);
  EXPECT_GT(results[1], 0);
  EXPECT_GT(results[2], 0);
  for (int level = 0; level < 3; ++level) EXPECT_GT(levels[level], 0) << level;
  EXPECT_LT(highest - lowest, 256u);
  const long grown = ResidentKb() - residentAfterFirst;
  std::printf("%d games in %u frames; resident memory grew by %ld KiB after the first\n", games,
              h.platform.frame(), grown);
  // Under a sanitizer the allocator keeps freed memory aside: the figure means nothing.
  if (!kSanitized) {
    EXPECT_LT(grown, 2048);
  }
}

// A match that nobody wins for ten minutes: the scripted user and the computer both play,
// against a target raised out of reach at the match start. Then the user reaches it.
TEST(LongPlay, AMatchOfTenMinutesKeepsCountingPlayingAndScoring) {
  constexpr uint32_t kMatchFrames = 10 * 3600, kNine = 9 * 3600;
  HeadlessConfig config;
  config.closeAfterFrames = 1000000;
  test::Headless h(config);
  ScriptedPlayer player(h.window);
  GameWindow& w = h.window;
  MatchState& s = h.match().State;
  uint32_t matchFrames = 0;
  int32_t lastClock = 0;
  struct Snapshot {
    int32_t score[2];
    int rounds;
  } atNine{}, atTen{};
  bool decided = false, backOnTitle = false;
  h.platform.onFrameEnd = [&](uint32_t frame) {
    if (w.loop() == LoopKind::Match && !decided) {
      if (++matchFrames == 1) s.TargetScore = 100000000;
      EXPECT_EQ(s.MatchClock, lastClock + 1) << "match frame " << matchFrames;
      lastClock = s.MatchClock;
      const Snapshot now{{s.Score[0], s.Score[1]}, s.RoundNumber};
      if (matchFrames == kNine) atNine = now;
      if (matchFrames == kMatchFrames) {
        atTen = now;
        s.Score[0] = s.TargetScore;  // the user's winning line, at last
        decided = true;
      }
    }
    if (decided && w.loop() == LoopKind::Title && !backOnTitle) {
      backOnTitle = true;
      h.platform.Schedule({frame + 1, Key::Esc, KeyEventKind::Close});
    }
    if (!decided) player.OnFrameEnd(h.platform, frame);
  };
  EXPECT_EQ(w.Run(), 0);
  h.platform.Finish();

  // Past 32767 frames (nine minutes six seconds), where a 16-bit clock would turn over.
  EXPECT_EQ(lastClock, int32_t{kMatchFrames});
  EXPECT_EQ(s.MatchResult, Outcome::Player0Won);
  EXPECT_TRUE(backOnTitle) << "the result, the closing curtain and the title followed";
  // Rounds kept starting and both sides kept scoring in the tenth minute.
  EXPECT_GT(atTen.rounds, atNine.rounds);
  EXPECT_GT(atTen.score[0], atNine.score[0]);
  EXPECT_GT(atTen.score[1], atNine.score[1]);
  // The tune: at the start, then every 192 s of the match (192, 384, 576 s).
  EXPECT_EQ(h.media.Count("play BGM notify from 0"), 4);
}

// The millisecond clock starts a minute below 2^32 and wraps during the match's first
// minute. Frame pacing, the music's 192-second schedule and the frame-rate meter run on
// as if nothing had happened.
TEST(LongPlay, TheClockWrapsInTheMiddleOfAMatch) {
  constexpr uint32_t kStart = 0xFFFFFFFFu - 60000u, kMatchFrames = 400 * 60;
  HeadlessConfig config;
  config.clockStartMs = kStart;
  config.closeAfterFrames = 1000000;
  test::Headless h(config);
  ScriptedPlayer player(h.window);
  GameWindow& w = h.window;
  struct Frame {
    uint32_t at, fps;
  };
  std::vector<Frame> match;
  std::map<uint32_t, uint32_t> clockOf;  // frame -> the clock when its wait ended
  bool wrapped = false;
  h.platform.onFrameEnd = [&](uint32_t frame) {
    clockOf[frame] = w.cadence().LastFrameTime;
    // The frame the close comes in is not played: it is left out.
    if (w.loop() == LoopKind::Match && match.size() < kMatchFrames) {
      if (match.empty()) h.match().State.TargetScore = 100000000;  // nobody wins: a long match
      match.push_back({w.cadence().LastFrameTime, w.cadence().Fps.LastRate});
      wrapped = wrapped || w.cadence().LastFrameTime < kStart;
      if (match.size() == kMatchFrames)
        h.platform.Schedule({frame + 1, Key::Esc, KeyEventKind::Close});
    }
    player.OnFrameEnd(h.platform, frame);
  };
  EXPECT_EQ(w.Run(), 0);
  h.platform.Finish();
  ASSERT_EQ(match.size(), kMatchFrames);
  ASSERT_TRUE(wrapped);
  const uint32_t matchStart = static_cast<uint32_t>(w.state().MatchStartTime);
  EXPECT_GT(matchStart, kStart) << "the match started before the wrap";

  // Every period 16 or 17 ms, 50 ms in every three; none stalled or cut short at the wrap.
  for (size_t i = 1; i < match.size(); ++i) {
    const uint32_t period = match[i].at - match[i - 1].at;
    ASSERT_TRUE(period == 16 || period == 17) << "frame " << i << ": " << period << " ms";
    if (i >= 3) {
      ASSERT_EQ(match[i].at - match[i - 3].at, 50u) << "frame " << i;
    }
  }
  // The meter reads 30 (every second frame is drawn) once its first second has passed.
  for (size_t i = 130; i < match.size(); ++i) ASSERT_NEAR(match[i].fps, 30, 1) << "frame " << i;

  // The tune restarts at 192 and 384 s of the match, within a frame.
  std::vector<uint32_t> plays;
  for (const auto& e : h.media.Entries())
    if (e.command == "play BGM notify from 0") plays.push_back(clockOf[e.frame] - matchStart);
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_LT(plays[0], 17u);
  EXPECT_GE(plays[1], 192000u);
  EXPECT_LT(plays[1], 192000u + 17);
  EXPECT_GE(plays[2], 384000u);
  EXPECT_LT(plays[2], 384000u + 17);
}

}  // namespace
}  // namespace marule
